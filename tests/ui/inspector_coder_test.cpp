// The block inspector with a coder chosen: its grids, bits, result and copied text are the core's
// coding of that block (CodingAnalysis::Code), and the zonal DCT's text is unchanged beside them.
// And the learner's own mask made by clicks on the coefficients: what zonal-cli --select mask
// --mask HEX paints, with the block's figures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Unit1.h"
#include "block_inspector.h"
#include "coding/block_coding.h"
#include "coding/coders.h"
#include "filter/block_inspection.h"
#include "inspector/cells.h"
#include "io/bmp.h"
#include "methods/methods.h"
#include "picture/color.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

// Drives one live main window with simulated mouse and keys, and checks what its inspector shows
// against values worked out directly from the core library. The fixture loads the sample into
// source_ by itself, so the expected numbers do not pass through the window. Each test sets the
// slider and double-clicks to open a block, then changes the coder, the method or the mask and
// checks again. Later checks build on the window state the earlier ones left, so the steps cannot
// be reordered freely.
const std::string kSampleDemo = std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp";

class InspectorCoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    // The current directory belongs to the whole process. It moves to the temporary folder so that
    // relative names such as demo.bmp and cli.bmp resolve there, and TearDown has to move it back.
    std::filesystem::current_path(folder_.path().toStdString());
    std::filesystem::copy_file(kSampleDemo, "demo.bmp");
    source_ = zonal::LoadBmpFile(kSampleDemo);
    window_ = std::make_unique<TForm1>();
    window_->AfterConstruction();
    extras_ = new WindowExtras(*window_);
    inspector_ = new BlockInspector(*extras_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    // The window goes first, while the folder it was built in is still current. Leaving the folder
    // comes next, because folder_ deletes it when the fixture is destroyed, after TearDown.
    window_.reset();
    std::filesystem::current_path(previous_);
  }
  std::string Copied() {
    // Emptied first, so a Ctrl+C that copies nothing gives an empty string and not the text of an
    // earlier call.
    QApplication::clipboard()->clear();
    QTest::keyClick(inspector_->Window(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text().toStdString();
  }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
  zonal::Picture source_;
  std::unique_ptr<TForm1> window_;
  WindowExtras* extras_ = nullptr;
  BlockInspector* inspector_ = nullptr;
};

TEST_F(InspectorCoderTest, GridsBitsAndResultAreTheCoresCoding) {
  window_->TrackBar1->SetPosition(3);
  // Pixel (100, 300) lies in the block whose corner is (96, 296), as 100 / 8 * 8 = 96 and 300 / 8
  // * 8 = 296.
  QTest::mouseDClick(window_->Image1, Qt::LeftButton, {}, QPoint(100, 300));
  BlockInspectorWindow& inspector = *inspector_->Window();
  const std::string zonalText = Copied();
  EXPECT_EQ(zonalText, zonal::BlockInspectionText(zonal::InspectBlock(source_, 96, 296, 3)));

  // The transform chooser lists the coders after the transforms.
  auto* transforms = inspector.findChild<QComboBox*>();
  ASSERT_NE(transforms, nullptr);
  EXPECT_EQ(transforms->itemText(transforms->count() - 2), "jpeg");
  EXPECT_EQ(transforms->itemText(transforms->count() - 1), "allocation");

  const zonal::CodingAnalysis analysis(zonal::ReadArea(source_, false));
  const zonal::GreyArea& area = analysis.area();
  // Blocks are numbered row by row, 50 to a row: 37 * 50 + 12 = 1862.
  const std::size_t index = 296 / 8 * 50 + 96 / 8;
  const struct {
    zonal::Coder coder;
    int parameter;
  } cases[] = {
      {zonal::Coder::kJpeg, 50}, {zonal::Coder::kJpeg, 90}, {zonal::Coder::kAllocation, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(zonal::CoderName(c.coder)) + " " + std::to_string(c.parameter));
    inspector.SetCoder(c.coder, c.parameter);
    ASSERT_TRUE(inspector.CodedInspection().has_value());
    const zonal::CodedBlock& shown = *inspector.CodedInspection();
    // Code works on the whole area. The table and the allocation are therefore compared as they
    // are, while quantized values and bits are picked out by the block's index.
    const zonal::CodedArea coded =
        analysis.Code({c.coder, c.parameter, zonal::kAllCoefficients, false});
    const bool jpeg = c.coder == zonal::Coder::kJpeg;
    if (jpeg) {
      EXPECT_EQ(shown.table, coded.table);
      EXPECT_EQ(shown.quantized, coded.quantized[index]);
      EXPECT_EQ(shown.dcBits + shown.acBits, coded.blockBits[index]);
    } else {
      EXPECT_EQ(shown.allocation, coded.allocation);
    }
    // The result panel holds the coder's rebuilt block.
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        // The inspector's result is indexed by column, then row, but the coded levels are one flat
        // array, row after row. With a width of 400, x = 1 and y = 2 give 298 * 400 + 97 = 119297.
        ASSERT_EQ(inspector.Inspection().result[x][y],
                  coded.levels[static_cast<std::size_t>(296 + y) * area.width + 96 + x]);
      }
    }
    // The first grid (Z or bₖ) painted in its values' colours.
    const QImage shot = inspector.grab().toImage();
    // Cell rectangles are in logical pixels and the grabbed image in device pixels, so each point
    // is scaled: at a ratio of 2, logical 12 is read at 24.
    const qreal ratio = shot.devicePixelRatio();
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const std::size_t i = static_cast<std::size_t>(zonal::NaturalIndex(u, v));
        const double value = jpeg ? shown.table[i] : shown.allocation[i];
        const QPoint p = inspector.CoderCellRect(0, u, v).topLeft() + QPoint(2, 2);
        EXPECT_EQ(shot.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio)),
                  DivergingColor(value, jpeg ? 255.0 : 16.0, false))
            << u << "," << v;
      }
    }
    const std::string text = Copied();
    EXPECT_EQ(text, zonal::CodedBlockText(shown));
    // The newlines at both ends make this match a whole line, so a parameter of 500 could not pass
    // for 50.
    EXPECT_NE(text.find("\ncoder\t" + std::string(zonal::CoderName(c.coder)) + "\t" +
                        std::to_string(c.parameter) + "\n"),
              std::string::npos);
  }

  // Back to the zonal DCT: today's text, byte for byte.
  inspector.SetMethod({});
  EXPECT_FALSE(inspector.CodedInspection().has_value());
  EXPECT_EQ(Copied(), zonalText);
}

TEST_F(InspectorCoderTest, ClicksMakeAMaskThatZonalCliPaintsAlike) {
  using zonal::Rule;
  using zonal::Transform;
  window_->TrackBar1->SetPosition(3);
  QTest::mouseDClick(window_->Image1, Qt::LeftButton, {}, QPoint(100, 300));
  BlockInspectorWindow& inspector = *inspector_->Window();
  inspector.SetMethod({Transform::kWht, Rule::kZone});
  EXPECT_FALSE(inspector.CustomMask().has_value());
  // A copy, because the clicks below change the inspector's own kept mask.
  const zonal::KeptMask zone = inspector.Inspection().kept;
  std::uint64_t expected = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // Bit v * 8 + u stands for cell (u, v), so (5, 2) is bit 21. The 64-bit one matters:
      // shifting a plain int that far is undefined for the lower rows.
      if (zone[u][v]) expected |= std::uint64_t{1} << (v * 8 + u);
    }
  }
  // One cell added, one taken out, one added and taken out again.
  ASSERT_FALSE(zone[5][2]);
  ASSERT_TRUE(zone[0][1]);
  for (const QPoint cell : {QPoint(5, 2), QPoint(0, 1), QPoint(7, 7), QPoint(7, 7)}) {
    QTest::mouseClick(
        &inspector, Qt::LeftButton, {},
        inspector.CellRect(BlockInspectorWindow::Panel::Coefficients, cell.x(), cell.y()).center());
  }
  // Exclusive or flips bit 21 on and bit 8 off. Cell (7, 7) was clicked twice and is back where it
  // began, so bit 63 is left out.
  expected ^= (std::uint64_t{1} << (2 * 8 + 5)) | (std::uint64_t{1} << (1 * 8 + 0));
  // An empty optional never equals a value, so this also proves that a mask exists.
  ASSERT_EQ(inspector.CustomMask(), expected);
  // Found by position among the child choosers: transform first, rule second. Adding a chooser
  // ahead of them would break this lookup.
  auto* rules = inspector.findChildren<QComboBox*>().at(1);
  EXPECT_EQ(rules->currentText(), "mask");
  auto* reset = inspector.findChild<QPushButton*>();
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->isVisible());
  EXPECT_EQ(reset->text(), "Reset to zone 3");

  // Sixteen digits and the closing null. For a zone of u + v up to 3, the mask 000000000103070f
  // becomes 000000000123060f after the clicks.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(expected));
  const zonal::AreaAnalysis analysis(source_, Transform::kWht);
  const zonal::MethodBlockInspection core = zonal::InspectMaskBlock(analysis, 96, 296, expected);
  const std::string text = Copied();
  EXPECT_EQ(text, zonal::MethodBlockInspectionText(core));
  EXPECT_NE(text.find("\nmethod\twht\tmask\nmask\t" + std::string(hex) + "\n"), std::string::npos);
  EXPECT_EQ(inspector.Inspection().mse, core.block.mse);
  EXPECT_EQ(inspector.Inspection().energyKeptPercent, core.block.energyKeptPercent);

  // zonal-cli with that mask paints the block the inspector shows, with the figures it gives.
  zonal::test::RunZonalCli(std::string("--transform wht --select mask --mask ") + hex +
                           " demo.bmp cli.bmp");
  const zonal::Picture painted = zonal::LoadBmpFile("cli.bmp");
  int squares = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const int level = zonal::RedOf(painted.pixel(96 + x, 296 + y));
      ASSERT_EQ(inspector.Inspection().result[x][y], level) << x << "," << y;
      const int diff = level - inspector.Inspection().source[x][y];
      squares += diff * diff;
    }
  }
  // Recomputes the error from the painted file: squared differences summed over 64 pixels, so a
  // sum of 96 gives 1.5. Dividing by 64.0 keeps the fraction.
  EXPECT_DOUBLE_EQ(inspector.Inspection().mse, squares / 64.0);

  // The mask holds in every block and for another transform, whatever the slider does.
  window_->TrackBar1->SetPosition(9);
  inspector.SetMethod({Transform::kHaar, Rule::kMask});
  EXPECT_EQ(inspector.CustomMask(), expected);
  // Steps one block right, from x0 = 96 to 104, which is why the expected values below use 104.
  QTest::keyClick(&inspector, Qt::Key_Right);
  EXPECT_EQ(zonal::MethodBlockInspectionText(inspector.MethodInspection()),
            zonal::MethodBlockInspectionText(zonal::InspectMaskBlock(
                zonal::AreaAnalysis(source_, Transform::kHaar), 104, 296, expected)));

  // Reset: back to the zone, at the slider's N, for the transform chosen now.
  EXPECT_EQ(reset->text(), "Reset to zone 9");
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_FALSE(inspector.CustomMask().has_value());
  EXPECT_FALSE(reset->isVisible());
  // Zone, zigzag, largest and variance make four, so no mask entry remains.
  EXPECT_EQ(rules->count(), 4);
  // The outer parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(inspector.ChosenMethod(), (zonal::Method{Transform::kHaar, Rule::kZone}));
  EXPECT_EQ(zonal::MethodBlockInspectionText(inspector.MethodInspection()),
            zonal::MethodBlockInspectionText(
                zonal::InspectBlock(source_, 104, 296, {Transform::kHaar, Rule::kZone}, 9)));
}

}  // namespace
