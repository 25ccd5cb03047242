// The layer over Qt Widgets on its own: the application's title and error box, the track bar's
// change notifications and tick marks, the progress bar's step, and how a picture view draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <climits>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "filter/pass.h"
#include "picture/color.h"
#include "picture/error.h"
#include "picture/picture.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/progressbar.h"
#include "platform/trackbar.h"
#include "threads/threads.h"

namespace {

// With the application made, the core's batch work runs on the calling (UI) thread alone,
// whatever ZONAL_THREADS says: every piece of a ParallelFor on this thread, in one call.
TEST(Application, CoreWorkStaysOnTheUiThread) {
  EXPECT_EQ(zonal::ThreadCount(), 1);
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  bool elsewhere = false;
  const std::thread::id ui = std::this_thread::get_id();
  zonal::ParallelFor(10000, 1, [&](std::size_t first, std::size_t last) {
    elsewhere = elsewhere || std::this_thread::get_id() != ui;
    pieces.emplace_back(first, last);
  });
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(pieces, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 10000}}));
}

TEST(ApplicationTitle, ComesFromTheExecutableName) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/bin/zonal", "zonal"},     {"C:/Programs/DEMO.EXE", "Demo"},
      {"./Zonal.Viewer.bin", "Zonal"},  // cut at the first dot, not the last
      {"/opt/x/MiXeD", "Mixed"},        // only the first character keeps its case
      {"/opt/x/zONAL", "zonal"},        // the first character is kept as it is
      {"/opt/x/.hidden", ""},           // the name ends before it starts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title))
        << c.path;
  }
  // The test program's own title follows the same rule.
  EXPECT_EQ(Application->Title(), QStringLiteral("zonal_ui_tests"));
}

TEST(ErrorBox, AppendsAPeriodOnlyAfterCharactersAboveIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Stream read error", "Stream read error."},
      {"System Error.  Code: 12.\nCannot allocate memory",
       "System Error.  Code: 12.\nCannot allocate memory."},
      {"Code 5", "Code 5."},                     // digits sort above "."
      {"path/", "path/."},                       // so does "/"
      {"Already ends.", "Already ends."},        // "." itself is not above "."
      {"Ends in a dash -", "Ends in a dash -"},  // "-" sorts below "."
      {"Quoted \"x\"", "Quoted \"x\""},          // '"' sorts below "."
      {"Trailing blank ", "Trailing blank "},
      {"Fran\xc3\xa7ois \xc3\xa9", "Fran\xc3\xa7ois \xc3\xa9."},  // beyond ASCII
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
  }
}

TEST(ErrorBox, HandlerExceptionIsReportedInAStopBoxAndTheCallerGoesOn) {
  std::vector<TErrorBox> boxes;
  Application->OnErrorBox = [&](const TErrorBox& box) { boxes.push_back(box); };
  // FireEvent returns normally: the exception ends the handler, not the caller.
  FireEvent([](TObject*) { throw zonal::StreamReadError(); }, nullptr);
  Application->OnErrorBox = nullptr;

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, QStringLiteral("zonal_ui_tests"));
  EXPECT_EQ(boxes[0].Text, QStringLiteral("Stream read error."));

  // The box that would be shown: stop icon, one OK button, the application's title.
  const auto dialog = MakeErrorBox(boxes[0]);
  EXPECT_EQ(dialog->icon(), QMessageBox::Critical);
  EXPECT_EQ(dialog->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("zonal_ui_tests"));
  EXPECT_EQ(dialog->text(), QStringLiteral("Stream read error."));
  EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
}

// A track bar like the window's: 1 … 14, at 14, steps of 1, that records the position each change
// event reads.
class TrackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.setGeometry(0, 0, 617, 49);
    bar_.SetMin(1);
    bar_.SetMax(14);
    bar_.SetPosition(14);
    bar_.SetPageSize(1);
    bar_.SetLineSize(1);
    bar_.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &bar_);
      seen_.push_back(bar_.Position());
    };
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
  }
  // The positions read since the last call.
  std::vector<int> Seen() { return std::exchange(seen_, {}); }
  QPoint OnTrack(int value) const {
    return QPoint(bar_.ValueToPixel(value), bar_.ThumbRect().center().y());
  }

  TTrackBar bar_;
  std::vector<int> seen_;
};

TEST_F(TrackBarTest, ChangeRunsForEveryNotificationAfterThePositionIsReadBack) {
  // A key press and its release are a notification each, also at the end of the range.
  QTest::keyPress(&bar_, Qt::Key_Right);
  EXPECT_EQ(Seen(), (std::vector<int>{14}));
  QTest::keyRelease(&bar_, Qt::Key_Right);
  EXPECT_EQ(Seen(), (std::vector<int>{14}));
  QTest::keyClick(&bar_, Qt::Key_Left);
  EXPECT_EQ(Seen(), (std::vector<int>{13, 13}));
  // Other keys are no notification.
  QTest::keyClick(&bar_, Qt::Key_A);
  EXPECT_EQ(Seen(), std::vector<int>{});

  // A click on the track beside the thumb pages towards it; the release ends the move.
  bar_.SetPosition(5);
  EXPECT_EQ(Seen(), (std::vector<int>{5}));
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, OnTrack(12));
  EXPECT_EQ(Seen(), (std::vector<int>{6, 6}));

  // A drag: every move of the thumb, then its release.
  QTest::mousePress(&bar_, Qt::LeftButton, {}, bar_.ThumbRect().center());
  QTest::mouseMove(&bar_, OnTrack(10));
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, OnTrack(10));
  EXPECT_EQ(Seen(), (std::vector<int>{10, 10}));
}

TEST_F(TrackBarTest, ProgramChangeRunsOnlyWhenThePositionMoves) {
  bar_.SetPosition(14);  // where it already is
  bar_.SetPosition(99);  // held at Max, so still 14
  EXPECT_EQ(Seen(), std::vector<int>{});
  bar_.SetPosition(3);
  EXPECT_EQ(Seen(), (std::vector<int>{3}));
  bar_.SetMin(5);  // the range pushes the position along
  EXPECT_EQ(Seen(), (std::vector<int>{5}));
}

TEST(TrackBarTicks, EveryFrequencyValueFromMinAndMaxOncePerPixel) {
  const struct {
    int min, max, frequency;
    std::vector<int> ticks;
  } cases[] = {
      {0, 10, 3, {0, 3, 6, 9, 10}},    // Max gets a tick of its own off the grid
      {0, 10, 5, {0, 5, 10}},          // and no second one on it
      {0, 10, 0, {10}},                // no frequency: Max alone
      {7, 7, 1, {7}},                  // an empty range
      {0, 100000, 99999, {0, 99999}},  // Max shares the last tick's pixel: drawn once
      {INT_MIN, INT_MAX, INT_MAX, {INT_MIN, -1, INT_MAX - 1, INT_MAX}},  // no overflow at the ends
  };
  for (const auto& c : cases) {
    TTrackBar bar;
    bar.setGeometry(0, 0, 617, 49);
    bar.SetMin(c.min);
    bar.SetMax(c.max);
    bar.SetFrequency(c.frequency);
    EXPECT_EQ(bar.TickValues(), c.ticks) << c.min << " … " << c.max << " every " << c.frequency;
  }
}

// Two billion ticks on a bar 617 pixels wide: one tick a pixel, listed and painted, instead of an
// entry for every value.
TEST(TrackBarTicks, ARangeFarWiderThanTheBarPaintsATickOnEveryPixel) {
  TTrackBar bar;
  bar.setGeometry(0, 0, 617, 49);
  bar.SetMax(2000000000);
  bar.SetFrequency(1);
  bar.SetShowSelRange(false);  // its markers share the ticks' colour
  const int first = bar.ValueToPixel(0);
  const int last = bar.ValueToPixel(2000000000);

  const std::vector<int> ticks = bar.TickValues();
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(last - first + 1));
  int misplaced = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (bar.ValueToPixel(ticks[i]) != first + static_cast<int>(i)) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0);

  // Below the thumb, every column of the travel carries a tick, and the columns beyond it none.
  const QImage shot = bar.grab().toImage();
  const QRgb ink = bar.palette().color(QPalette::WindowText).rgb();
  const auto inked = [&](int x) {
    for (int y = bar.ThumbRect().bottom() + 1; y < shot.height(); ++y) {
      if (shot.pixel(x, y) == ink) return true;
    }
    return false;
  };
  int bare = 0;
  for (int x = first; x <= last; ++x) bare += inked(x) ? 0 : 1;
  EXPECT_EQ(bare, 0);
  EXPECT_FALSE(inked(first - 1));
  EXPECT_FALSE(inked(last + 1));
}

// The layout names enumerated settings by their names.
TEST(LayoutSettings, EnumeratedValuesAreTakenByName) {
  TTrackBar slider;
  EXPECT_TRUE(slider.setProperty("TickMarks", QStringLiteral("tmBoth")));
  EXPECT_EQ(slider.TickMarks(), TTrackBar::tmBoth);
  EXPECT_EQ(slider.tickPosition(), QSlider::TicksBothSides);
  TProgressBar bar;
  EXPECT_TRUE(bar.setProperty("Orientation", QStringLiteral("pbVertical")));
  EXPECT_EQ(bar.Orientation(), TProgressBar::pbVertical);
}

TEST(ProgressBar, StepWrapsPastMaxToMinPlusTheOvershoot) {
  const struct {
    long long position;
    int min, max, shown;
  } cases[] = {
      {800, 0, 800, 800},  // exactly full
      {816, 0, 800, 16},   // one step of 16 past the end of 0 … 800
      {1600, 0, 800, 800}, {1601, 0, 800, 1},
      {-16, 0, 800, 784},  // a negative step wraps the other way
      {30, 10, 20, 20},    // overshoot of a whole range lands on Max
      {5, 7, 7, 7},        // an empty range holds Min
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapProgress(c.position, c.min, c.max), c.shown)
        << c.position << " in " << c.min << " … " << c.max;
  }
}

TEST(ProgressBar, PassStepsFiftyTimesAndNeverResets) {
  TProgressBar bar;
  bar.SetMax(800);
  bar.SetStep(16);
  std::vector<int> seen;
  QObject::connect(&bar, &TProgressBar::PositionChanged, [&](int p) { seen.push_back(p); });

  const zonal::Picture source(400, 400, zonal::Grey(100));
  zonal::Picture result(400, 400);
  zonal::RunPass(source, result, 14, bar);
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], 16 * (i + 1));

  // From a position that is no multiple of the step the wrap shows: the pass goes on from where
  // the bar stands and, after 800, ends where it began.
  bar.SetPosition(100);
  seen.clear();
  zonal::RunPass(source, result, 14, bar);
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.front(), 116);
  EXPECT_EQ(seen[43], 804 - 800);
  EXPECT_EQ(bar.Position(), 100);
}

// A picture view on a parent of a known background colour.
TEST(Image, DrawsThePictureOneToOneFromTheTopLeftClippedOnTheBackground) {
  const QColor background(12, 140, 70);
  const auto colour = [](int x, int y) {
    return zonal::MakeColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                            static_cast<std::uint8_t>(x ^ y));
  };
  const struct {
    int width, height;  // of the picture; -1 for none at all
  } cases[] = {{100, 100}, {640, 480}, {400, 400}, {0, 0}, {-1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, background);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(416, 416);
    TImage image(&parent);
    image.setGeometry(8, 8, 400, 400);
    if (c.width >= 0) {
      zonal::Picture picture(c.width, c.height);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) picture.setPixel(x, y, colour(x, y));
      }
      image.View().setPicture(std::move(picture));
    }
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QImage shot = parent.grab(QRect(8, 8, 400, 400)).toImage();
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) {
        const bool inside = x < c.width && y < c.height;
        const zonal::TColor want = colour(x, y);
        const QRgb expected =
            inside ? qRgb(zonal::RedOf(want), zonal::GreenOf(want), zonal::BlueOf(want))
                   : background.rgb();
        if ((shot.pixel(x, y) & 0xFFFFFFu) != (expected & 0xFFFFFFu) && wrong++ == 0) {
          ADD_FAILURE() << "first wrong pixel at " << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
