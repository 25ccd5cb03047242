// The block inspector on the main window as the program builds it: how it opens and retargets,
// the keys of its window, how it follows the slider and the source picture, what it paints, the
// frames in the views, and the text it copies — always against the core's own numbers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "Unit1.h"
#include "block_inspector.h"
#include "filter/block_inspection.h"
#include "io/bmp.h"
#include "methods/methods.h"
#include "picture/color.h"
#include "picture/picture.h"
#include "window_extras.h"

namespace {

using Panel = BlockInspectorWindow::Panel;

const std::string kSampleDemo = std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp";

class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    std::filesystem::copy_file(kSampleDemo, "demo.bmp");
    source_ = zonal::LoadBmpFile(kSampleDemo);
    // Built as the program builds it.
    window_ = std::make_unique<TForm1>();
    window_->AfterConstruction();
    extras_ = new WindowExtras(*window_);
    inspector_ = new BlockInspector(*extras_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    std::filesystem::current_path(previous_);
  }

  TForm1& Form() { return *window_; }
  BlockInspectorWindow& Inspector() {
    EXPECT_NE(inspector_->Window(), nullptr);
    return *inspector_->Window();
  }
  // What the inspector must show for the block at (x0, y0) at the slider's position.
  zonal::BlockInspection Expected(int x0, int y0) const {
    return zonal::InspectBlock(source_, x0, y0, window_->TrackBar1->Position());
  }
  // The inspector shows exactly the core's inspection of (x0, y0), under its title.
  ::testing::AssertionResult Inspects(int x0, int y0) {
    if (!inspector_->IsOpen()) return ::testing::AssertionFailure() << "the inspector is closed";
    const QString title = QStringLiteral("Block %1, %2").arg(x0).arg(y0);
    if (Inspector().windowTitle() != title) {
      return ::testing::AssertionFailure() << "titled " << Inspector().windowTitle().toStdString()
                                           << ", not " << title.toStdString();
    }
    const std::string shown = zonal::BlockInspectionText(Inspector().Inspection());
    if (shown != zonal::BlockInspectionText(Expected(x0, y0))) {
      return ::testing::AssertionFailure() << "shows\n" << shown;
    }
    return ::testing::AssertionSuccess();
  }
  static int InspectorWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      count += qobject_cast<BlockInspectorWindow*>(w) != nullptr;
    }
    return count;
  }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
  zonal::Picture source_;
  std::unique_ptr<TForm1> window_;
  WindowExtras* extras_ = nullptr;
  BlockInspector* inspector_ = nullptr;
};

TEST_F(InspectorTest, DoubleClickOnEitherViewOpensThatBlockAndRetargetsTheOneInspector) {
  EXPECT_FALSE(inspector_->IsOpen());
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(30, 45));
  EXPECT_TRUE(Inspects(24, 40));
  EXPECT_TRUE(Inspector().isWindow());
  EXPECT_FALSE(Inspector().isModal());

  // The right view's pixels are the same blocks; its last pixel is in the last block.
  QTest::mouseDClick(Form().Image2, Qt::LeftButton, {}, QPoint(399, 0));
  EXPECT_TRUE(Inspects(392, 0));
  QTest::mouseDClick(Form().Image2, Qt::LeftButton, {}, QPoint(8, 399));
  EXPECT_TRUE(Inspects(8, 392));
  EXPECT_EQ(InspectorWindows(), 1);
}

TEST_F(InspectorTest, InspectBlockTakesTheBlockUnderThePointerOrTheTopLeftOne) {
  TForm1& w = Form();
  const QPoint inImage2 = w.Image2->pos() + QPoint(100, 205);
  const QPoint inImage1 = w.Image1->pos() + QPoint(399, 17);

  // The shortcut, with the pointer over a view, beside the views, and off the window.
  QCursor::setPos(w.mapToGlobal(inImage2));
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(Inspects(96, 200));
  QCursor::setPos(w.mapToGlobal(inImage1));
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(Inspects(392, 16));
  QCursor::setPos(w.mapToGlobal(QPoint(412, 300)));  // in the gap between the views
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(Inspects(0, 0));
  QCursor::setPos(w.mapToGlobal(inImage2));
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(Inspects(96, 200));
  QCursor::setPos(w.mapToGlobal(QPoint(-50, -50)));
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(Inspects(0, 0));

  // From the context menu: the block where the menu was asked for, wherever the pointer is when
  // the entry is chosen.
  EXPECT_TRUE(extras_->Menu().actions().contains(inspector_->Action()));
  EXPECT_EQ(inspector_->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  QContextMenuEvent asked(QContextMenuEvent::Mouse, inImage1, w.mapToGlobal(inImage1));
  QApplication::sendEvent(&w, &asked);
  ASSERT_TRUE(extras_->Menu().isVisible());
  QCursor::setPos(w.mapToGlobal(inImage2));
  extras_->Menu().hide();
  inspector_->Action()->trigger();
  EXPECT_TRUE(Inspects(392, 16));
  // Asked for from the keyboard: no point, so the top-left block.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), w.mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(&w, &key);
  extras_->Menu().hide();
  inspector_->Action()->trigger();
  EXPECT_TRUE(Inspects(0, 0));
  QTest::qWait(1);  // the menu's session ends once the message loop has run
  EXPECT_EQ(InspectorWindows(), 1);
}

TEST_F(InspectorTest, ArrowKeysStepToNeighboursAndStopAtTheAreasEdgesEscapeCloses) {
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(3, 395));
  ASSERT_TRUE(Inspects(0, 392));
  const struct {
    Qt::Key key;
    int x0, y0;
  } steps[] = {
      {Qt::Key_Left, 0, 392},  {Qt::Key_Down, 0, 392},  // already at the left and bottom edges
      {Qt::Key_Right, 8, 392}, {Qt::Key_Up, 8, 384},   {Qt::Key_Up, 8, 376}, {Qt::Key_Left, 0, 376},
  };
  for (const auto& s : steps) {
    QTest::keyClick(&Inspector(), s.key);
    EXPECT_TRUE(Inspects(s.x0, s.y0)) << "after key " << s.key;
  }
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(399, 0));
  QTest::keyClick(&Inspector(), Qt::Key_Right);
  QTest::keyClick(&Inspector(), Qt::Key_Up);
  EXPECT_TRUE(Inspects(392, 0));

  QTest::keyClick(&Inspector(), Qt::Key_Escape);
  EXPECT_FALSE(inspector_->IsOpen());
  // Opening again brings back the same window.
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(Inspects(96, 96));
  EXPECT_EQ(InspectorWindows(), 1);
}

TEST_F(InspectorTest, FollowsTheSliderAndTheSourcePictureLive) {
  TForm1& w = Form();
  QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(200, 120));
  ASSERT_TRUE(Inspects(200, 120));
  // By the program and by the keyboard; no "Process" is needed, and none happens.
  for (const int n : {1, 3, 14, 9}) {
    w.TrackBar1->SetPosition(n);
    EXPECT_EQ(Inspector().Inspection().n, n);
    EXPECT_TRUE(Inspects(200, 120)) << "N " << n;
  }
  QTest::keyClick(w.TrackBar1, Qt::Key_Home);
  EXPECT_EQ(Inspector().Inspection().n, 1);
  EXPECT_TRUE(Inspects(200, 120));
  EXPECT_EQ(w.Label1->Caption(), QStringLiteral("1"));  // the slider's own handler still runs
  EXPECT_EQ(*w.Image2->View().picture(), zonal::Picture(400, 400, zonal::kWhite));

  // A new source picture: 4 × 4 of black, so this block is read as white, past its edge.
  source_ = zonal::Picture(4, 4, zonal::kBlack);
  w.Image1->View().setPicture(source_);
  extras_->NotifySourceChanged();
  EXPECT_TRUE(Inspects(200, 120));
  EXPECT_EQ(Inspector().Inspection().source[0][0], 255);
  QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_TRUE(Inspects(0, 0));
  EXPECT_EQ(Inspector().Inspection().source[3][3], 0);
  EXPECT_EQ(Inspector().Inspection().source[4][3], 255);
}

TEST_F(InspectorTest, CoefficientsOutsideTheZoneAreStruckOutAndTheZoneEdgeDrawn) {
  TForm1& w = Form();
  QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(250, 90));
  BlockInspectorWindow& inspector = Inspector();
  // A spot of each cell that text, strike line and edges leave alone.
  const auto spot = [&](const QImage& shot, int u, int v) {
    const QRect cell = inspector.CellRect(Panel::Coefficients, u, v);
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(static_cast<int>((cell.left() + 5) * ratio),
                           static_cast<int>((cell.top() + 5) * ratio));
  };

  w.TrackBar1->SetPosition(14);
  const QImage all = inspector.grab().toImage();
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      EXPECT_EQ(spot(all, u, v),
                DivergingColor(inspector.Inspection().coefficients[u][v], 2040.0, true))
          << u << "," << v;
    }
  }
  for (const int n : {1, 3, 13}) {
    w.TrackBar1->SetPosition(n);
    const QImage shot = inspector.grab().toImage();
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        if (u + v <= n) {
          EXPECT_EQ(spot(shot, u, v), spot(all, u, v)) << "N " << n << " kept " << u << "," << v;
        } else {
          EXPECT_NE(spot(shot, u, v), spot(all, u, v)) << "N " << n << " cut " << u << "," << v;
        }
      }
    }
    // The staircase: in the first row that has cells cut, a dark line between its last kept cell
    // and its first one cut, and none between its first two cells, both kept.
    const QColor edge = inspector.palette().color(QPalette::WindowText);
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](QPoint p) {
      return shot.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
    };
    const int row = std::max(0, n - 6);
    const QRect firstCut = inspector.CellRect(Panel::Coefficients, n - row + 1, row);
    EXPECT_EQ(at(firstCut.topLeft() + QPoint(0, 4)), edge) << "N " << n;
    const QRect secondKept = inspector.CellRect(Panel::Coefficients, 1, row);
    EXPECT_NE(at(secondKept.topLeft() + QPoint(0, 4)), edge) << "N " << n;
  }
}

// Given less room, the cells shrink until the window fits, never below the size where every
// number is drawn whole; the coefficients' colours and the hovered basis follow the new cells.
TEST(InspectorRoom, CellsShrinkToTheRoomDownToWholeNumbers) {
  BlockInspectorWindow inspector;
  const QSize full = inspector.size();
  const QRect fullCell = inspector.CellRect(Panel::Coefficients, 0, 0);
  EXPECT_EQ(fullCell.width(), fullCell.height());  // square at full size
  const QFontMetrics metrics(inspector.font());
  const int coefficientText = metrics.horizontalAdvance(QStringLiteral("-2040.0"));
  const int levelText = metrics.horizontalAdvance(QStringLiteral("+255"));

  for (const QSize room : {full, QSize(full.width(), full.height() * 3 / 4),
                           QSize(full.width() - 40, full.height() * 2 / 3), QSize(300, 200)}) {
    SCOPED_TRACE(std::to_string(room.width()) + "x" + std::to_string(room.height()));
    inspector.SetRoom(room);
    EXPECT_EQ(inspector.FitsRoom(),
              inspector.width() <= room.width() && inspector.height() <= room.height());
    const QRect coefficient = inspector.CellRect(Panel::Coefficients, 7, 7);
    EXPECT_GE(coefficient.width(), coefficientText + 2);
    EXPECT_GE(coefficient.height(), metrics.height());
    const QRect level = inspector.CellRect(Panel::Difference, 7, 7);
    EXPECT_GE(level.width(), levelText + 2);
    // Every panel lies inside the window, clear of the others.
    const Panel panels[] = {Panel::Source, Panel::Result, Panel::Difference, Panel::Coefficients,
                            Panel::Basis};
    const auto* chooser = inspector.findChild<QComboBox*>();
    ASSERT_NE(chooser, nullptr);
    const QRect choosers = chooser->parentWidget()->geometry();  // the choosers' row
    EXPECT_TRUE(inspector.rect().contains(choosers));
    for (const Panel a : panels) {
      EXPECT_TRUE(inspector.rect().contains(inspector.PanelRect(a)));
      EXPECT_FALSE(inspector.PanelRect(a).intersects(choosers));
      for (const Panel b : panels) {
        if (a != b) {
          EXPECT_FALSE(inspector.PanelRect(a).intersects(inspector.PanelRect(b)));
        }
      }
    }
  }
  inspector.SetRoom(QSize(full.width(), full.height() * 3 / 4));
  EXPECT_TRUE(inspector.FitsRoom());
  EXPECT_LT(inspector.CellRect(Panel::Coefficients, 0, 0).height(), fullCell.height());
  inspector.SetRoom(QSize(300, 200));  // less than the smallest cells need
  EXPECT_FALSE(inspector.FitsRoom());
  inspector.SetRoom(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_EQ(inspector.size(), full);
}

TEST_F(InspectorTest, PaintsInLogicalPixelsOnATwiceDenseScreen) {
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(120, 200));
  BlockInspectorWindow& inspector = Inspector();
  const zonal::BlockInspection& b = inspector.Inspection();
  QImage dense(inspector.size() * 2, QImage::Format_ARGB32_Premultiplied);
  dense.setDevicePixelRatio(2);
  inspector.render(&dense);
  // Every grid at twice the size, in the same place: a spot of each corner cell.
  const auto spot = [&](Panel panel, int column, int row) {
    const QRect cell = inspector.CellRect(panel, column, row);
    return dense.pixelColor(2 * cell.left() + 6, 2 * cell.top() + 6);
  };
  for (const auto& [column, row] : {std::pair{0, 0}, std::pair{7, 7}}) {
    const int level = b.source[column][row];
    EXPECT_EQ(spot(Panel::Source, column, row), QColor(level, level, level));
    EXPECT_EQ(spot(Panel::Coefficients, column, row),
              DivergingColor(b.coefficients[column][row], 2040.0, true));
  }
  // The cells hold at least 24 logical pixels, text included.
  EXPECT_GE(inspector.CellRect(Panel::Source, 0, 0).width(), 24);
  EXPECT_GE(inspector.CellRect(Panel::Coefficients, 0, 0).width(),
            inspector.fontMetrics().horizontalAdvance(QStringLiteral("-2040.0")));
}

TEST_F(InspectorTest, HoveringACoefficientShowsItsBasisPattern) {
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(40, 40));
  BlockInspectorWindow& inspector = Inspector();
  EXPECT_FALSE(inspector.HoveredCoefficient());
  for (const auto& [u, v] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{7, 5}}) {
    QTest::mouseMove(&inspector, inspector.CellRect(Panel::Coefficients, u, v).center());
    ASSERT_EQ(inspector.HoveredCoefficient(), QPoint(u, v));
    const QImage shot = inspector.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        const double basis = std::cos((2 * x + 1) * u * std::numbers::pi / 16.0) *
                             std::cos((2 * y + 1) * v * std::numbers::pi / 16.0);
        const QPoint centre = inspector.CellRect(Panel::Basis, x, y).center();
        EXPECT_EQ(shot.pixelColor(static_cast<int>(centre.x() * ratio),
                                  static_cast<int>(centre.y() * ratio)),
                  DivergingColor(basis, 1.0, false))
            << u << "," << v << " at " << x << "," << y;
      }
    }
  }
  QTest::mouseMove(&inspector, inspector.CellRect(Panel::Source, 0, 0).center());
  EXPECT_FALSE(inspector.HoveredCoefficient());
}

TEST_F(InspectorTest, FramesMarkTheBlockInBothViewsWhileOpenAndNothingElseChanges) {
  TForm1& w = Form();
  ASSERT_EQ(QApplication::focusWidget(), w.Button1);
  const QImage plain1 = w.Image1->grab().toImage();
  const QImage plain2 = w.Image2->grab().toImage();

  QTest::mouseDClick(w.Image2, Qt::LeftButton, {}, QPoint(30, 45));
  ASSERT_TRUE(Inspects(24, 40));
  for (TImage* view : {w.Image1, w.Image2}) {
    const QImage shot = view->grab().toImage();
    const QImage& plain = view == w.Image1 ? plain1 : plain2;
    // Black, white and black rings just outside the block, on all four sides.
    for (const auto& [d, colour] :
         {std::pair{1, QColor(Qt::black)}, std::pair{2, QColor(Qt::white)},
          std::pair{3, QColor(Qt::black)}}) {
      EXPECT_EQ(shot.pixelColor(24 - d, 43), colour) << d;
      EXPECT_EQ(shot.pixelColor(31 + d, 43), colour) << d;
      EXPECT_EQ(shot.pixelColor(27, 40 - d), colour) << d;
      EXPECT_EQ(shot.pixelColor(27, 47 + d), colour) << d;
    }
    // The block itself and everything beyond the rings show as before.
    for (int y = 0; y < 400; y += 3) {
      for (int x = 0; x < 400; x += 3) {
        const bool ring =
            x >= 21 && x <= 34 && y >= 37 && y <= 50 && !(x >= 24 && x <= 31 && y >= 40 && y <= 47);
        if (!ring) {
          ASSERT_EQ(shot.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
        }
      }
    }
  }
  // The frames move with the inspector.
  QTest::keyClick(&Inspector(), Qt::Key_Down);
  EXPECT_EQ(w.Image1->grab().toImage().pixelColor(23, 51), QColor(Qt::black));

  QTest::keyClick(&Inspector(), Qt::Key_Escape);
  EXPECT_EQ(w.Image1->grab().toImage(), plain1);
  EXPECT_EQ(w.Image2->grab().toImage(), plain2);
  // The main window keeps its focus widget, and a double click on a view takes no focus.
  EXPECT_EQ(w.focusWidget(), w.Button1);
}

TEST_F(InspectorTest, CtrlCCopiesTheCoresTableOfTheBlockAtTheSlidersN) {
  TForm1& w = Form();
  w.TrackBar1->SetPosition(3);
  QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(100, 300));
  QApplication::clipboard()->clear();
  QTest::keyClick(&Inspector(), Qt::Key_C, Qt::ControlModifier);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied, zonal::BlockInspectionText(zonal::InspectBlock(source_, 96, 296, 3)));
  EXPECT_EQ(copied.substr(0, 40), "block\tx0\ty0\tzone\tkept\nblock\t96\t296\t3\t10\n");
}

// Any transform and rule chosen in the inspector's window: the block's coefficients, kept mask,
// result and figures are the core's inspection of that method (for largest the block's own choice,
// for variance the picture's), the hovered basis pattern is that transform's image (the KLT's the
// picture's own), and Ctrl+C copies the core's text with its method line.
using zonal::Rule;
using zonal::Transform;

struct MethodCase {
  zonal::Method method;
  int n;                 // the slider
  std::optional<int> k;  // K set in the window; none follows kept(N)
  QPoint pixel;          // double-clicked in the source view
  int parameter;         // the N or K inspected
};

class InspectorMethodTest : public InspectorTest,
                            public ::testing::WithParamInterface<MethodCase> {};

TEST_P(InspectorMethodTest, ShowsTheCoresInspectionOfThatMethod) {
  const MethodCase& c = GetParam();
  Form().TrackBar1->SetPosition(c.n);
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, c.pixel);
  BlockInspectorWindow& inspector = Inspector();
  inspector.SetMethod(c.method);
  if (c.k) inspector.SetK(*c.k);
  EXPECT_EQ(inspector.ChosenK(), c.k);
  const int x0 = c.pixel.x() / 8 * 8;
  const int y0 = c.pixel.y() / 8 * 8;
  const zonal::MethodBlockInspection expected =
      zonal::InspectBlock(source_, x0, y0, c.method, c.parameter);
  EXPECT_EQ(inspector.MethodInspection().method, c.method);
  EXPECT_EQ(zonal::MethodBlockInspectionText(inspector.MethodInspection()),
            zonal::MethodBlockInspectionText(expected));
  EXPECT_EQ(inspector.Inspection().kept, expected.block.kept);
  EXPECT_EQ(inspector.Inspection().result, expected.block.result);

  // Kept cells in the coefficient's colour, dropped ones faded.
  const QImage shot = inspector.grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  const auto at = [&](QPoint p) {
    return shot.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
  };
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const QColor colour = DivergingColor(expected.block.coefficients[u][v], 2040.0, true);
      const QColor shown =
          at(inspector.CellRect(Panel::Coefficients, u, v).topLeft() + QPoint(5, 5));
      EXPECT_EQ(shown == colour, expected.block.kept[u][v]) << u << "," << v;
    }
  }

  // The basis pattern of a hovered coefficient: the transform's image over its largest magnitude.
  const zonal::AreaAnalysis analysis(source_, c.method.transform);
  for (const auto& [u, v] : {std::pair{2, 1}, std::pair{7, 7}}) {
    QTest::mouseMove(&inspector, inspector.CellRect(Panel::Coefficients, u, v).center());
    ASSERT_EQ(inspector.HoveredCoefficient(), QPoint(u, v));
    double largest = 0;
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y)
        largest = std::max(largest, std::abs(analysis.basis().at(u, v, x, y)));
    }
    const QImage hovered = inspector.grab().toImage();
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        // The DCT's pattern is drawn as it always was, cos·cos.
        const double value = c.method.transform == Transform::kDct
                                 ? std::cos((2 * x + 1) * u * std::numbers::pi / 16.0) *
                                       std::cos((2 * y + 1) * v * std::numbers::pi / 16.0)
                                 : analysis.basis().at(u, v, x, y) / largest;
        EXPECT_NEAR(inspector.BasisPatternValue(u, v, x, y), value, 1e-12);
        const QPoint centre = inspector.CellRect(Panel::Basis, x, y).center();
        EXPECT_EQ(hovered.pixelColor(static_cast<int>(centre.x() * ratio),
                                     static_cast<int>(centre.y() * ratio)),
                  DivergingColor(value, 1.0, false))
            << u << "," << v << " at " << x << "," << y;
      }
    }
  }

  QApplication::clipboard()->clear();
  QTest::keyClick(&inspector, Qt::Key_C, Qt::ControlModifier);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied, zonal::MethodBlockInspectionText(expected));
  EXPECT_NE(copied.find("\nmethod\t" + std::string(zonal::TransformName(c.method.transform)) +
                        "\t" + std::string(zonal::RuleName(c.method.rule)) + "\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, InspectorMethodTest,
    ::testing::Values(MethodCase{{Transform::kWht, Rule::kZone}, 3, std::nullopt, {32, 40}, 3},
                      MethodCase{{Transform::kHaar, Rule::kZigzag}, 2, std::nullopt, {100, 300}, 6},
                      MethodCase{{Transform::kDft, Rule::kLargest}, 5, 7, {200, 120}, 7},
                      MethodCase{
                          {Transform::kKlt, Rule::kVariance}, 4, std::nullopt, {399, 399}, 15},
                      MethodCase{{Transform::kDct, Rule::kLargest}, 3, 0, {8, 16}, 0}));

// K follows the slider's kept(N) until set in the window, and again once asked to; the zone rule
// always takes N itself.
TEST_F(InspectorTest, KFollowsTheSliderUntilSetInTheWindow) {
  Form().TrackBar1->SetPosition(3);
  QTest::mouseDClick(Form().Image1, Qt::LeftButton, {}, QPoint(64, 64));
  BlockInspectorWindow& inspector = Inspector();
  inspector.SetMethod({Transform::kWht, Rule::kZigzag});
  EXPECT_EQ(inspector.Inspection().keptCount, 10);
  Form().TrackBar1->SetPosition(5);
  EXPECT_EQ(inspector.Inspection().keptCount, 21);
  inspector.SetK(12);
  Form().TrackBar1->SetPosition(2);
  EXPECT_EQ(inspector.Inspection().keptCount, 12);
  inspector.SetFollowSlider(true);
  EXPECT_EQ(inspector.Inspection().keptCount, 6);
  EXPECT_EQ(inspector.ChosenK(), std::nullopt);
  // Back to the zonal DCT: exactly today's inspection.
  inspector.SetMethod({});
  EXPECT_TRUE(Inspects(64, 64));
}

}  // namespace
