// The block inspector with a coder chosen: its grids, bits, result and copied text are the core's
// coding of that block (CodingAnalysis::Code), and the zonal DCT's text is unchanged beside them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QTest>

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
#include "window_extras.h"

namespace {

const std::string kSampleDemo = std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp";

class InspectorCoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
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
    window_.reset();
    std::filesystem::current_path(previous_);
  }
  std::string Copied() {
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
        ASSERT_EQ(inspector.Inspection().result[x][y],
                  coded.levels[static_cast<std::size_t>(296 + y) * area.width + 96 + x]);
      }
    }
    // The first grid (Z or bₖ) painted in its values' colours.
    const QImage shot = inspector.grab().toImage();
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
    EXPECT_NE(text.find("\ncoder\t" + std::string(zonal::CoderName(c.coder)) + "\t" +
                        std::to_string(c.parameter) + "\n"),
              std::string::npos);
  }

  // Back to the zonal DCT: today's text, byte for byte.
  inspector.SetMethod({});
  EXPECT_FALSE(inspector.CodedInspection().has_value());
  EXPECT_EQ(Copied(), zonalText);
}

}  // namespace
