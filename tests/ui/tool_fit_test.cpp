// The tool windows on screens of a laptop's and a desktop's size (Qt's offscreen platform, with
// the screen that ZONAL_TEST_SCREEN names, "1280x720" say): wherever the main window stands, the
// block inspector, the Quality, Compare and Colour windows open wholly on the screen; on a large
// screen they open beside the main window without covering it. The inspector's numbers still fit
// their cells. With the luma on and the learner's own mask shown, every window is still whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "Unit1.h"
#include "block_inspector.h"
#include "colour/plane_view.h"
#include "colour_window.h"
#include "compare/zoomed_picture.h"
#include "compare_window.h"
#include "quality_window.h"
#include "tool_placement.h"
#include "window_extras.h"

namespace {

using Panel = BlockInspectorWindow::Panel;

// The screen the test was started for; a test run on any other fails rather than passing idly.
QSize ExpectedScreen() {
  const QByteArray text = qgetenv("ZONAL_TEST_SCREEN");
  const QList<QByteArray> parts = text.split('x');
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

QAction* Entry(WindowExtras& extras, const QString& text) {
  for (QAction* action : extras.Menu().actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Where the main window's frame stands: its top-left corner as a share of the room left for it.
struct MainPlace {
  const char* name;
  double x;
  double y;
};

class ToolFitTest : public testing::TestWithParam<MainPlace> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    std::filesystem::copy_file(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp", "demo.bmp");
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
};

TEST_P(ToolFitTest, ToolWindowsOpenOnTheScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->geometry().size(), ExpectedScreen()) << "ZONAL_TEST_SCREEN and the screen";
  const QRect free = screen->availableGeometry();

  // Built as the program builds it, the main window moved into place before it is shown.
  auto form = std::make_unique<TForm1>();
  form->AfterConstruction();
  auto* extras = new WindowExtras(*form);
  auto* inspector = new BlockInspector(*extras);
  InstallQualityCurve(*extras);
  InstallCompareWindow(*extras);
  InstallColourWindow(*extras);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QSize mainFrame = form->frameGeometry().size();
  const MainPlace& place = GetParam();
  form->move(free.topLeft() +
             QPoint(static_cast<int>(place.x * (free.width() - mainFrame.width())),
                    static_cast<int>(place.y * (free.height() - mainFrame.height()))));
  QTest::qWait(1);
  const QRect main = form->frameGeometry();
  ASSERT_TRUE(free.contains(main));

  Entry(*extras, QStringLiteral("Inspect Block"))->trigger();
  Entry(*extras, QStringLiteral("Quality Curve…"))->trigger();
  Entry(*extras, QStringLiteral("Compare Methods…"))->trigger();
  Entry(*extras, QStringLiteral("Colour…"))->trigger();
  BlockInspectorWindow* inspectorWindow = inspector->Window();
  auto* quality = form->findChild<QualityWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(inspectorWindow, nullptr);
  auto* compare = form->findChild<CompareWindow*>(QString(), Qt::FindDirectChildrenOnly);
  auto* colour = form->findChild<ColourWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(quality, nullptr);
  ASSERT_NE(compare, nullptr);
  ASSERT_NE(colour, nullptr);
  for (QWidget* tool : {static_cast<QWidget*>(inspectorWindow), static_cast<QWidget*>(quality),
                        static_cast<QWidget*>(compare), static_cast<QWidget*>(colour)}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
    const QRect frame = tool->frameGeometry();
    SCOPED_TRACE(tool->windowTitle().toStdString());
    // Wholly on the screen, with room left for a title bar taller than this platform's.
    EXPECT_TRUE(free.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(tool->width() + kFrameAllowance.width(), free.width());
    EXPECT_LE(tool->height() + kFrameAllowance.height(), free.height());
    // On a large screen there is room beside a main window at the side: it stays uncovered, and
    // so does the tool window opened first.
    if (free.width() >= 1920 && place.x != 0.5) {
      EXPECT_FALSE(frame.intersects(main));
    }
  }
  if (free.width() >= 1920 && place.x != 0.5) {
    EXPECT_FALSE(quality->frameGeometry().intersects(inspectorWindow->frameGeometry()));
  }
  // The Colour window gives its pictures their room, whole pixels at 1 : 1, and its planes and
  // chart at least the least they ask for.
  for (const ZoomedPicture* picture : colour->findChildren<ZoomedPicture*>()) {
    EXPECT_GE(picture->Zoom(), 1);
    EXPECT_GE(picture->width(), 400);
    EXPECT_GE(picture->height(), 400);
  }
  const PlaneView* planes = colour->findChild<PlaneView*>();
  ASSERT_NE(planes, nullptr);
  EXPECT_GE(planes->height(), planes->minimumSizeHint().height());
  EXPECT_GE(planes->Scale(), 0.25);

  // With a coder's row of grids under the panels the inspector still fits, its cells shrunk.
  for (const zonal::Coder coder : {zonal::Coder::kJpeg, zonal::Coder::kAllocation}) {
    inspectorWindow->SetCoder(coder, 50);
    QTest::qWait(1);
    const QRect frame = inspectorWindow->frameGeometry();
    EXPECT_TRUE(free.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(inspectorWindow->width() + kFrameAllowance.width(), free.width());
    EXPECT_LE(inspectorWindow->height() + kFrameAllowance.height(), free.height());
    const QFontMetrics metrics(inspectorWindow->font());
    EXPECT_GE(
        inspectorWindow->CoderCellRect(2 - (coder == zonal::Coder::kAllocation), 7, 7).width(),
        metrics.horizontalAdvance(QStringLiteral("-2040")) + 2);
  }
  inspectorWindow->SetMethod({});

  // However small its cells, every number the inspector shows is drawn whole in its font.
  const QFontMetrics metrics(inspectorWindow->font());
  const QRect coefficient = inspectorWindow->CellRect(Panel::Coefficients, 0, 0);
  EXPECT_GE(coefficient.width(), metrics.horizontalAdvance(QStringLiteral("-2040.0")) + 2);
  EXPECT_GE(coefficient.height(), metrics.height());
  for (const Panel panel : {Panel::Source, Panel::Result, Panel::Difference}) {
    const QRect cell = inspectorWindow->CellRect(panel, 0, 0);
    EXPECT_GE(cell.width(), metrics.horizontalAdvance(QStringLiteral("+255")) + 2);
    EXPECT_GE(cell.height(), metrics.height());
  }

  // With the luma on and a mask of the learner's own, shown in the inspector (its reset button
  // beside the choosers) and in both of Compare's pictures, every window is still whole.
  extras->SetLuma(true);
  QTest::mouseClick(inspectorWindow, Qt::LeftButton, {},
                    inspectorWindow->CellRect(Panel::Coefficients, 7, 7).center());
  ASSERT_TRUE(inspectorWindow->CustomMask().has_value());
  ASSERT_TRUE(compare->SetPictureMask(0));
  ASSERT_TRUE(compare->SetPictureMask(1));
  QTest::qWait(1);
  for (QWidget* tool : {static_cast<QWidget*>(inspectorWindow), static_cast<QWidget*>(quality),
                        static_cast<QWidget*>(compare)}) {
    const QRect frame = tool->frameGeometry();
    SCOPED_TRACE(tool->windowTitle().toStdString());
    EXPECT_TRUE(tool->windowTitle().endsWith(QStringLiteral(" (luma)")));
    EXPECT_TRUE(free.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(tool->width() + kFrameAllowance.width(), free.width());
    EXPECT_LE(tool->height() + kFrameAllowance.height(), free.height());
  }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, ToolFitTest,
    testing::Values(MainPlace{"TopLeft", 0.0, 0.0}, MainPlace{"Centre", 0.5, 0.5},
                    MainPlace{"BottomRight", 1.0, 1.0}, MainPlace{"TopRight", 1.0, 0.0}),
    [](const testing::TestParamInfo<MainPlace>& info) { return std::string(info.param.name); });

}  // namespace
