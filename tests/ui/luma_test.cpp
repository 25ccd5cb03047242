// "Use Luma (BT.601)": the checkable entry (Ctrl+L, off at start) in the window's context menu.
// While it is on, "Process", the error picture, Save as JPEG, the block inspector, Quality and
// Compare read the luma exactly as zonal-cli --channel luma does, and the tool windows' captions
// say so; the source view still shows the picture as loaded, and the main window's focus and tab
// order are its own. Each test runs in a temporary folder holding demo.bmp (a colour photograph,
// whose luma differs from its red component).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "block_inspector.h"
#include "compare_window.h"
#include "file_commands.h"
#include "filter/block_inspection.h"
#include "io/bmp.h"
#include "io/bmp_write.h"
#include "methods/methods.h"
#include "picture/color.h"
#include "picture/picture.h"
#include "quality/figures.h"
#include "quality_window.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;
using zonal::Method;
using zonal::Rule;
using zonal::Transform;
using zonal::test::ReadBytes;
using zonal::test::RunZonalCli;

// The main window with everything the program hangs on it, as main() builds it.
class LumaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter());
    form_ = std::make_unique<TForm1>();
    form_->AfterConstruction();
    extras_ = new WindowExtras(*form_);
    commands_ = new FileCommands(*extras_);
    InstallQualityCurve(*extras_);
    InstallCompareWindow(*extras_);
    inspector_ = new BlockInspector(*extras_);
    extras_->AddSeparator();
    entry_ = InstallLumaEntry(*extras_);
  }
  void TearDown() override {
    form_.reset();
    folder_.Leave();
  }

  QAction* Entry(const QString& text) const {
    for (QAction* action : extras_->Menu().actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  template <class W>
  W& Open(const QString& entry) {
    Entry(entry)->trigger();
    W* window = form_->findChild<W*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(window, nullptr);
    return *window;
  }
  static zonal::Picture Luma() {
    zonal::Picture luma = zonal::LoadBmpFile("demo.bmp");
    zonal::ToLuma(luma);
    return luma;
  }

  zonal::test::DemoFolder folder_;
  std::unique_ptr<TForm1> form_;
  WindowExtras* extras_ = nullptr;
  FileCommands* commands_ = nullptr;
  BlockInspector* inspector_ = nullptr;
  QAction* entry_ = nullptr;
};

TEST_F(LumaTest, EntryIsCheckableOffAtStartAndCtrlLSwitchesIt) {
  ASSERT_NE(entry_, nullptr);
  EXPECT_EQ(extras_->Menu().actions().back(), entry_);
  EXPECT_EQ(entry_->text(), QStringLiteral("Use Luma (BT.601)"));
  EXPECT_EQ(entry_->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_TRUE(entry_->isCheckable());
  EXPECT_FALSE(entry_->isChecked());
  EXPECT_FALSE(extras_->Luma());

  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_EQ(QApplication::focusWidget(), form_->Button1);
  QTest::keyClick(form_.get(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(entry_->isChecked());
  EXPECT_TRUE(extras_->Luma());
  // The window's own focus and tab order are untouched, and the slider keeps its keys.
  EXPECT_EQ(QApplication::focusWidget(), form_->Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form_->TrackBar1);
  QTest::keyClick(form_->TrackBar1, Qt::Key_L, Qt::ControlModifier);
  EXPECT_FALSE(entry_->isChecked());
  EXPECT_FALSE(extras_->Luma());
  QTest::keyClick(form_->TrackBar1, Qt::Key_Left);
  EXPECT_EQ(form_->TrackBar1->Position(), 13);
  EXPECT_EQ(QApplication::focusWidget(), form_->TrackBar1);
}

// "Process", the error picture and the JPEG are zonal-cli --channel luma's, while the source view
// keeps the picture as loaded; with the entry off again they are the red component's.
TEST_F(LumaTest, ProcessErrorPictureAndJpegAreZonalCliChannelLumas) {
  const zonal::Picture loaded = zonal::LoadBmpFile("demo.bmp");
  const struct {
    bool luma;
    int n;
  } cases[] = {{true, 3}, {true, 14}, {false, 3}};
  for (const auto& c : cases) {
    const std::string channel = c.luma ? "luma" : "red";
    SCOPED_TRACE(channel + " N = " + std::to_string(c.n));
    entry_->setChecked(c.luma);
    form_->TrackBar1->SetPosition(c.n);
    form_->Button1->click();
    const std::string options =
        "--channel " + channel + " --zone " + std::to_string(c.n) + " --error cli-error.bmp";
    RunZonalCli(options + " demo.bmp cli.bmp");
    ASSERT_NE(form_->Image2->View().picture(), nullptr);
    EXPECT_EQ(*form_->Image2->View().picture(), zonal::LoadBmpFile("cli.bmp"));
    ASSERT_NE(form_->Image1->View().picture(), nullptr);
    EXPECT_EQ(*form_->Image1->View().picture(), loaded);

    ASSERT_TRUE(commands_->SaveErrorPicture(QStringLiteral("error.bmp")));
    EXPECT_EQ(zonal::LoadBmpFile("error.bmp"), zonal::LoadBmpFile("cli-error.bmp"));

    ASSERT_TRUE(commands_->SaveJpeg(QStringLiteral("saved.jpg"), 60).has_value());
    RunZonalCli("--channel " + channel + " --coder jpeg --quality 60 --zone " +
                std::to_string(c.n) + " demo.bmp cli.jpg");
    const std::vector<char> saved = ReadBytes("saved.jpg");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, ReadBytes("cli.jpg"));
  }
  // The error picture follows the pass it was made from, not the entry as it stands now.
  entry_->setChecked(true);
  ASSERT_TRUE(commands_->SaveErrorPicture(QStringLiteral("error.bmp")));
  EXPECT_EQ(zonal::LoadBmpFile("error.bmp"), zonal::LoadBmpFile("cli-error.bmp"));
}

// The tool windows open before the switch work everything out again from the luma, say "luma"
// in their captions, and go back when it is switched off.
TEST_F(LumaTest, ToolWindowsReadTheLumaAndSaySo) {
  form_->TrackBar1->SetPosition(3);
  auto& quality = Open<QualityWindow>(QStringLiteral("Quality Curve…"));
  auto& compare = Open<CompareWindow>(QStringLiteral("Compare Methods…"));
  inspector_->InspectAt(QPoint(35, 44));
  BlockInspectorWindow& inspector = *inspector_->Window();
  const Method wht{Transform::kWht, Rule::kZigzag};
  compare.SetPictureMethod(1, wht);
  ASSERT_EQ(compare.K(), 10);
  const QString redSweep = quality.FiguresText();
  EXPECT_EQ(quality.windowTitle(), QStringLiteral("Quality"));
  EXPECT_EQ(compare.windowTitle(), QStringLiteral("Compare"));
  EXPECT_EQ(inspector.windowTitle(), QStringLiteral("Block 32, 40"));

  entry_->trigger();
  ASSERT_TRUE(extras_->Luma());
  EXPECT_EQ(quality.windowTitle(), QStringLiteral("Quality (luma)"));
  EXPECT_EQ(compare.windowTitle(), QStringLiteral("Compare (luma)"));
  EXPECT_EQ(inspector.windowTitle(), QStringLiteral("Block 32, 40 (luma)"));

  // Quality: zonal-cli --sweep --channel luma.
  EXPECT_EQ(quality.FiguresText().toStdString(), RunZonalCli("--sweep --channel luma demo.bmp"));
  // Compare: a method's curve, its picture and its figures.
  EXPECT_EQ(zonal::MethodTable(compare.Sweep(wht)),
            RunZonalCli("--sweep --transform wht --select zigzag --channel luma demo.bmp"));
  RunZonalCli("--channel luma --transform wht --select zigzag --keep 10 demo.bmp cli.png");
  EXPECT_EQ(compare.Picture(1),
            QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8));
  const zonal::Picture luma = Luma();
  EXPECT_EQ(zonal::MethodFiguresLine(compare.PictureFigures(1)),
            zonal::MethodFiguresLine(
                zonal::AreaAnalysis(luma, Transform::kWht).Figures(Rule::kZigzag, 10)));
  // The inspector: the zonal DCT's block, and another method's.
  EXPECT_EQ(zonal::BlockInspectionText(inspector.Inspection()),
            zonal::BlockInspectionText(zonal::InspectBlock(luma, 32, 40, 3)));
  inspector.SetMethod({Transform::kHaar, Rule::kLargest});
  EXPECT_EQ(zonal::MethodBlockInspectionText(inspector.MethodInspection()),
            zonal::MethodBlockInspectionText(
                zonal::InspectBlock(luma, 32, 40, {Transform::kHaar, Rule::kLargest}, 10)));
  EXPECT_EQ(inspector.windowTitle(), QStringLiteral("Block 32, 40 (luma)"));

  entry_->trigger();
  EXPECT_EQ(quality.windowTitle(), QStringLiteral("Quality"));
  EXPECT_EQ(compare.windowTitle(), QStringLiteral("Compare"));
  EXPECT_EQ(inspector.windowTitle(), QStringLiteral("Block 32, 40"));
  EXPECT_EQ(quality.FiguresText(), redSweep);
  EXPECT_EQ(zonal::MethodTable(compare.Sweep(wht)),
            RunZonalCli("--sweep --transform wht --select zigzag demo.bmp"));

  // A window opened while the luma is on starts with it.
  compare.close();
  quality.close();
  delete &quality;
  entry_->trigger();
  auto& reopened = Open<QualityWindow>(QStringLiteral("Quality Curve…"));
  EXPECT_EQ(reopened.windowTitle(), QStringLiteral("Quality (luma)"));
  EXPECT_EQ(reopened.FiguresText().toStdString(), RunZonalCli("--sweep --channel luma demo.bmp"));
}

// A new picture while the luma is on: its luma, not the last picture's; wider and lower than the
// 400 × 400 area, so that the passes read past its bottom (white) and not past the area's right.
TEST_F(LumaTest, NewPictureGivesItsOwnLuma) {
  entry_->setChecked(true);
  auto& quality = Open<QualityWindow>(QStringLiteral("Quality Curve…"));
  const zonal::Picture demo = zonal::LoadBmpFile("demo.bmp");
  zonal::Picture other(520, 300);
  for (int y = 0; y < other.height(); ++y) {
    for (int x = 0; x < other.width(); ++x) {
      const zonal::TColor c = demo.pixel(x % 400, y);
      other.setPixel(x, y, ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu));  // R ⇄ B
    }
  }
  {
    std::ofstream out("other.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes = zonal::EncodeBmp24(other);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(commands_->LoadPicture(QStringLiteral("other.bmp")));
  EXPECT_EQ(quality.FiguresText().toStdString(), RunZonalCli("--sweep --channel luma other.bmp"));
  form_->Button1->click();
  RunZonalCli("--channel luma --zone 14 other.bmp cli.bmp");
  EXPECT_EQ(*form_->Image2->View().picture(), zonal::LoadBmpFile("cli.bmp"));
  EXPECT_EQ(*form_->Image1->View().picture(), other);
}

}  // namespace
