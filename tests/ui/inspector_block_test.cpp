// The block inspector at other block sizes: its chooser (Alt+Z) takes the block holding the one
// inspected apart at n × n, its grids n × n in the room of 8 × 8, the arrow keys stepping by n;
// at 16 and 32 the value under the pointer beside the panel's title, the basis pattern under the
// pointer at every size; the coders and the learner's mask stay 8 × 8; the KLT short of blocks
// says why. Always against the core's own numbers and the formulas of the bases.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "Unit1.h"
#include "block_inspector.h"
#include "io/bmp.h"
#include "methods/methods.h"
#include "window_extras.h"

namespace {

using Panel = BlockInspectorWindow::Panel;
using zonal::Rule;
using zonal::Transform;

class InspectorBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    const std::string demo = std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp";
    std::filesystem::copy_file(demo, "demo.bmp");
    source_ = zonal::LoadBmpFile(demo);
    form_ = std::make_unique<TForm1>();
    form_->AfterConstruction();
    extras_ = new WindowExtras(*form_);
    hook_ = new BlockInspector(*extras_);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  void TearDown() override {
    form_.reset();
    std::filesystem::current_path(previous_);
  }
  BlockInspectorWindow& Window() { return *hook_->Window(); }
  // The core's inspection of the block at (x0, y0) of size n under `method` at `parameter`.
  zonal::SizedBlockInspection Expected(Transform transform, Rule rule, int n, int x0, int y0,
                                       int parameter) const {
    const zonal::AreaAnalysis analysis(source_, transform, false, n);
    return zonal::InspectSizedBlock(analysis, x0, y0, rule, parameter);
  }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
  zonal::Picture source_;
  std::unique_ptr<TForm1> form_;
  WindowExtras* extras_ = nullptr;
  BlockInspector* hook_ = nullptr;
};

TEST_F(InspectorBlockTest, ChoosingASizeTakesTheBlockHoldingTheOneInspectedApart) {
  form_->TrackBar1->SetPosition(3);
  hook_->InspectAt(QPoint(45, 90));  // block 40, 88 of 8 × 8
  BlockInspectorWindow& window = Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.ChosenBlockSize(), 8);
  const int eightCell = window.CellRect(Panel::Source, 0, 0).width();
  // Alt+Z reaches the chooser.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
  auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText(), QStringLiteral("8 × 8"));

  const struct {
    int n;
    int x0;
    int y0;
  } sizes[] = {{2, 40, 88}, {4, 40, 88}, {16, 32, 80}, {32, 32, 64}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.n);
    window.SetBlockSize(s.n);
    ASSERT_EQ(window.Shown().size, s.n);
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Block %1, %2 (%3 × %3)").arg(s.x0).arg(s.y0).arg(s.n));
    const zonal::SizedBlockInspection expected =
        Expected(Transform::kDct, Rule::kZone, s.n, s.x0, s.y0, 3);
    EXPECT_EQ(window.Shown().source, expected.source);
    EXPECT_EQ(window.Shown().result, expected.result);
    EXPECT_EQ(window.Shown().kept, expected.kept);
    // The grid keeps the room of 8 × 8 cells: 8/n of a cell's side each.
    EXPECT_NEAR(window.CellRect(Panel::Source, 0, 0).width(), eightCell * 8.0 / s.n, 1.0);
    const QRect last = window.CellRect(Panel::Source, s.n - 1, s.n - 1);
    EXPECT_EQ(last.bottomRight(), window.PanelRect(Panel::Source).bottomRight());
    QApplication::clipboard()->clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              zonal::SizedBlockInspectionText(expected));
  }
  // Back at 8 × 8 everything is as before: the exact filter's numbers, the old title.
  window.SetBlockSize(8);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Block 32, 64"));
  EXPECT_EQ(zonal::BlockInspectionText(window.Inspection()),
            zonal::BlockInspectionText(zonal::InspectBlock(source_, 32, 64, 3)));
}

TEST_F(InspectorBlockTest, SmallBlocksLeaveTheRoomBetweenThePanelsClear) {
  hook_->InspectAt(QPoint(0, 0));
  BlockInspectorWindow& window = Window();
  for (const int n : {2, 4, 8, 16, 32}) {
    SCOPED_TRACE(n);
    window.SetBlockSize(n);
    // Between the source and result grids, and left of the figures: the window's own colour.
    const QImage shot = window.grab().toImage();
    const QRect source = window.PanelRect(Panel::Source);
    const QRect result = window.PanelRect(Panel::Result);
    const QPoint gap((source.right() + result.left()) / 2, source.center().y());
    EXPECT_EQ(shot.pixelColor(gap * shot.devicePixelRatio()),
              window.palette().color(QPalette::Window));
  }
}

TEST_F(InspectorBlockTest, ArrowKeysStepByTheBlockSizeAndStopAtTheAreasEdge) {
  hook_->InspectAt(QPoint(0, 0));
  BlockInspectorWindow& window = Window();
  window.SetBlockSize(32);
  window.setFocus();
  QTest::keyClick(&window, Qt::Key_Right);
  EXPECT_EQ(window.Shown().x0, 32);
  for (int i = 0; i < 20; ++i) QTest::keyClick(&window, Qt::Key_Down);
  // The 13th row of 32 × 32 blocks starts at 384 and reaches into the padding past 400.
  EXPECT_EQ(window.Shown().y0, 384);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Block 32, 384 (32 × 32)"));
}

TEST_F(InspectorBlockTest, LargeBlocksShowTheValueUnderThePointerAndEverySizeItsBasis) {
  hook_->InspectAt(QPoint(100, 100));
  BlockInspectorWindow& window = Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Clear of the main window, so that the pointer reaches every panel.
  window.move(form_->frameGeometry().topRight() + QPoint(20, 0));
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const int n : {2, 16, 32}) {
    for (const Transform transform : {Transform::kDct, Transform::kWht}) {
      SCOPED_TRACE(std::to_string(n) + " " + std::string(zonal::TransformName(transform)));
      window.SetMethod({transform, Rule::kZigzag});
      window.SetBlockSize(n);
      const int u = n / 2;
      const int v = n - 1;
      QTest::mouseMove(&window, window.CellRect(Panel::Coefficients, u, v).center());
      ASSERT_EQ(window.HoveredCoefficient(), QPoint(u, v));
      // The DCT's pattern is cos((2x+1)uπ/2n)·cos((2y+1)vπ/2n); the WHT's its ±1 square wave.
      for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
          const double dct = std::cos((2 * x + 1) * u * std::numbers::pi / (2.0 * n)) *
                             std::cos((2 * y + 1) * v * std::numbers::pi / (2.0 * n));
          const double value = window.BasisPatternValue(u, v, x, y);
          if (transform == Transform::kDct) {
            EXPECT_NEAR(value, dct, 1e-12);
          } else {
            EXPECT_NEAR(std::abs(value), 1.0, 1e-12);
          }
        }
      }
      // A pixel cell: its value beside the title at 16 and 32, in the cells themselves below.
      QTest::mouseMove(&window, window.CellRect(Panel::Result, 1, n - 1).center());
      const auto pointed = window.PointedCell();
      if (n >= 16) {
        ASSERT_TRUE(pointed);
        EXPECT_EQ(pointed->first, Panel::Result);
        EXPECT_EQ(pointed->second, QPoint(1, n - 1));
      } else {
        EXPECT_FALSE(pointed);
      }
    }
  }
}

TEST_F(InspectorBlockTest, CodersAndTheMaskStayEightByEightAndTheKltSaysWhenItCannot) {
  hook_->InspectAt(QPoint(0, 0));
  BlockInspectorWindow& window = Window();
  window.SetBlockSize(16);
  window.SetCoder(zonal::Coder::kJpeg, 75);
  EXPECT_EQ(window.ChosenBlockSize(), 8);
  EXPECT_TRUE(window.CodedInspection().has_value());
  window.SetMethod({Transform::kKlt, Rule::kZigzag});
  EXPECT_EQ(window.ChosenBlockSize(), 16);  // the size chosen comes back with a transform
  EXPECT_EQ(window.Shown().size, 16);
  // 32 × 32: 169 blocks for a basis of 1,024 dimensions.
  window.SetBlockSize(32);
  QApplication::clipboard()->clear();
  window.CopyText();
  const QString text = QApplication::clipboard()->text();
  EXPECT_TRUE(text.contains(QStringLiteral("1024"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("169"))) << text.toStdString();
  // A click on a coefficient makes no mask away from 8 × 8.
  window.SetMethod({Transform::kDct, Rule::kZigzag});
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    window.CellRect(Panel::Coefficients, 1, 1).center());
  EXPECT_FALSE(window.CustomMask().has_value());
}

}  // namespace
