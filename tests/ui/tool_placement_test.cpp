// Where a tool window opens, as a pure function of the screen, the main window and the tool
// window's size: a table of laptop and desktop screens, main windows in the corners and the
// middle, and tool windows from small to larger than the room beside the main window.
#include "tool_placement.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The main window's frame (a title bar of 30, borders of 5) and, inside it, its controls.
constexpr QSize kMainFrame(836, 560);
const QPoint kClient(5, 30);

QList<QRect> ControlsOf(const QRect& frame) {
  QList<QRect> controls;
  for (const QRect& r : {QRect(8, 16, 617, 49), QRect(640, 24, 34, 37), QRect(712, 8, 105, 65),
                         QRect(8, 80, 400, 400), QRect(416, 80, 400, 400)}) {
    controls.append(r.translated(frame.topLeft() + kClient));
  }
  return controls;
}

// The area covered of each rectangle, in their order of importance.
std::vector<std::int64_t> Covered(const QRect& place, const QList<QRect>& keep) {
  std::vector<std::int64_t> covered;
  for (const QRect& r : keep) {
    const QRect common = place.intersected(r);
    covered.push_back(common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height());
  }
  return covered;
}

enum class Where { Screen, Main, Centre, Corner };

struct PlacementCase {
  const char* name;
  QRect screen;  // its free area
  Where main;    // where the main window stands
  QSize tool;    // the tool window's frame
};

QRect MainFrameOn(const QRect& screen, Where where) {
  switch (where) {
    case Where::Centre:
      return QRect(screen.center() - QPoint(kMainFrame.width() / 2, kMainFrame.height() / 2),
                   kMainFrame);
    case Where::Corner:  // the bottom-right corner
      return QRect(
          screen.bottomRight() - QPoint(kMainFrame.width(), kMainFrame.height()) + QPoint(1, 1),
          kMainFrame);
    default:  // the top-left corner
      return QRect(screen.topLeft(), kMainFrame);
  }
}

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, OnTheScreenBesideTheMainWindowOrCoveringTheLeastOfItsControls) {
  const PlacementCase& c = GetParam();
  const QRect main = MainFrameOn(c.screen, c.main);
  const QList<QRect> controls = ControlsOf(main);
  const QPoint at = PlaceToolWindow(c.screen, main, controls, c.tool);
  const QRect placed(at, c.tool);

  if (c.tool.width() > c.screen.width() || c.tool.height() > c.screen.height()) {
    // Too large for the screen: its top-left corner, with the title bar, stays on it.
    EXPECT_TRUE(c.screen.contains(at)) << at.x() << "," << at.y();
    return;
  }
  EXPECT_TRUE(c.screen.contains(placed));

  // Every place on the screen, every fourth pixel: none covers less of the controls, the first
  // control counting first, and where one leaves the main window wholly in sight, so does the
  // place chosen.
  const std::vector<std::int64_t> chosen = Covered(placed, controls);
  bool clearOfMain = false;
  for (int y = c.screen.top(); y + c.tool.height() <= c.screen.bottom() + 1; y += 4) {
    for (int x = c.screen.left(); x + c.tool.width() <= c.screen.right() + 1; x += 4) {
      const QRect other(QPoint(x, y), c.tool);
      ASSERT_LE(chosen, Covered(other, controls)) << "better at " << x << "," << y;
      clearOfMain = clearOfMain || !other.intersects(main);
    }
  }
  if (clearOfMain && c.main == Where::Screen) {
    // Room beside a main window in the top-left corner: to its right, tops lined up.
    EXPECT_FALSE(placed.intersects(main));
    EXPECT_EQ(at, QPoint(main.right() + 1 + kToolWindowGap, main.top()));
  }
}

const QRect k720(0, 0, 1280, 720);
const QRect k720Panel(0, 32, 1280, 688);  // a panel along the top
const QRect k768(0, 0, 1366, 768);
const QRect k1080(0, 0, 1920, 1080);
const QRect k1080Right(1920, 0, 1920, 1080);  // the second of two screens
constexpr QSize kInspector(1100, 650);
constexpr QSize kQuality(776, 535);
constexpr QSize kSmall(300, 200);
constexpr QSize kHuge(2000, 1200);

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    testing::Values(PlacementCase{"s720_left_inspector", k720, Where::Screen, kInspector},
                    PlacementCase{"s720_left_quality", k720, Where::Screen, kQuality},
                    PlacementCase{"s720_left_small", k720, Where::Screen, kSmall},
                    PlacementCase{"s720_centre_inspector", k720, Where::Centre, kInspector},
                    PlacementCase{"s720_corner_quality", k720, Where::Corner, kQuality},
                    PlacementCase{"s720panel_left_inspector", k720Panel, Where::Screen, kInspector},
                    PlacementCase{"s720panel_corner_small", k720Panel, Where::Corner, kSmall},
                    PlacementCase{"s768_left_inspector", k768, Where::Screen, kInspector},
                    PlacementCase{"s768_centre_quality", k768, Where::Centre, kQuality},
                    PlacementCase{"s768_corner_inspector", k768, Where::Corner, kInspector},
                    PlacementCase{"s1080_left_inspector", k1080, Where::Screen, kInspector},
                    PlacementCase{"s1080_left_quality", k1080, Where::Screen, kQuality},
                    PlacementCase{"s1080_centre_inspector", k1080, Where::Centre, kInspector},
                    PlacementCase{"s1080_corner_quality", k1080, Where::Corner, kQuality},
                    PlacementCase{"s1080right_left_inspector", k1080Right, Where::Screen,
                                  kInspector},
                    PlacementCase{"s720_left_huge", k720, Where::Screen, kHuge}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Room on either side: to the right first, then to the left, then below.
TEST(Placement, PrefersTheRightThenTheLeftThenBelow) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize tool(500, 400);
  const QRect middle(700, 100, 500, 300);
  EXPECT_EQ(PlaceToolWindow(screen, middle, {}, tool), QPoint(1208, 100));
  const QRect right(1400, 100, 500, 300);
  EXPECT_EQ(PlaceToolWindow(screen, right, {}, tool), QPoint(1400 - 8 - 500, 100));
  const QRect wide(0, 100, 1900, 300);
  EXPECT_EQ(PlaceToolWindow(screen, wide, {}, tool), QPoint(0, 408));
  // A main window low on the screen: beside it, raised to keep the tool window on the screen.
  const QRect low(0, 900, 800, 150);
  EXPECT_EQ(PlaceToolWindow(screen, low, {}, tool), QPoint(808, 680));
  // Controls in order of importance: a small slider left uncovered at the price of more of a
  // view (at the top the tool window would cover less area in all).
  const QRect slider(100, 0, 100, 20);
  const QRect view(100, 60, 400, 460);
  const QRect full(0, 0, 800, 520);
  EXPECT_EQ(PlaceToolWindow(full, full, {slider, view}, QSize(800, 460)), QPoint(0, 20));
  EXPECT_EQ(PlaceToolWindow(full, full, {view, slider}, QSize(800, 460)), QPoint(0, 0));
  // Another tool window already right of the main window: this one goes to its left, and with a
  // third one there, below.
  const QRect other(1208, 100, 500, 400);
  EXPECT_EQ(PlaceToolWindow(screen, middle, {other}, tool), QPoint(192, 100));
  const QRect third(192, 100, 500, 400);
  EXPECT_EQ(PlaceToolWindow(screen, middle, {other, third}, tool), QPoint(700, 408));
}

}  // namespace
