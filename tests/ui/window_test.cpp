// The main window as the program builds it: its layout, the slider and its label, "Process", and
// start-up with a good, a missing and a broken demo.bmp. Each test runs in a temporary folder of
// its own, since the window loads demo.bmp from the current directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "filter/pass.h"
#include "io/bmp.h"
#include "picture/color.h"
#include "picture/picture.h"
#include "test_support.h"

namespace {

const std::string kSampleDemo = std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp";

// What the window's result view must show after a pass at `n` over `source`.
zonal::Picture PassResult(const zonal::Picture& source, int n) {
  zonal::Picture result(400, 400);
  zonal::test::NoProgress progress;
  zonal::RunPass(source, result, n, progress);
  return result;
}

// Whether a screenshot of a 400 × 400 view shows exactly `picture` in it.
::testing::AssertionResult Shows(const QImage& shot, const zonal::Picture& picture) {
  if (shot.width() != 400 || shot.height() != 400) {
    return ::testing::AssertionFailure() << "shot is " << shot.width() << " x " << shot.height();
  }
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const zonal::TColor c = picture.pixel(x, y);
      const QRgb seen = shot.pixel(x, y);
      if (qRed(seen) != zonal::RedOf(c) || qGreen(seen) != zonal::GreenOf(c) ||
          qBlue(seen) != zonal::BlueOf(c)) {
        if (wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, the first at " << first;
}

QImage Shot(QWidget* widget) {
  return widget->grab().toImage();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    Application->OnErrorBox = [this](const TErrorBox& box) { boxes_.push_back(box); };
  }
  void TearDown() override {
    window_.reset();
    Application->OnErrorBox = nullptr;
    std::filesystem::current_path(previous_);
  }

  static void PutSampleDemo() { std::filesystem::copy_file(kSampleDemo, "demo.bmp"); }

  // Builds the window as the program does: construction, then the creation event. Any error box
  // has come by the time this returns, before the window is shown.
  TForm1& Create() {
    window_ = std::make_unique<TForm1>();
    window_->AfterConstruction();
    return *window_;
  }
  void Show() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
  std::unique_ptr<TForm1> window_;
  std::vector<TErrorBox> boxes_;
};

TEST_F(WindowTest, LayoutGivesEveryControlItsPlaceAndSettings) {
  PutSampleDemo();
  TForm1& w = Create();

  EXPECT_EQ(w.Caption(), QStringLiteral("Form1"));
  EXPECT_EQ(w.pos(), QPoint(181, 122));
  EXPECT_EQ(w.size(), QSize(826, 525));  // 834 × 559 less a 4-pixel frame and a 26-pixel caption
  EXPECT_EQ(w.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(w.font().pixelSize(), 11);
  EXPECT_EQ(w.palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));

  // Created in the layout's order, each where the layout puts it.
  std::vector<QString> order;
  for (QObject* child : w.children()) {
    if (child->isWidgetType()) order.push_back(child->objectName());
  }
  EXPECT_EQ(order, (std::vector<QString>{"Image1", "Image2", "Label1", "Button1", "ProgressBar1",
                                         "TrackBar1"}));
  const struct {
    QWidget* control;
    QRect geometry;
  } places[] = {
      {w.Image1, {8, 80, 400, 400}},   {w.Image2, {416, 80, 400, 400}},
      {w.Button1, {712, 8, 105, 65}},  {w.ProgressBar1, {8, 488, 809, 33}},
      {w.TrackBar1, {8, 16, 617, 49}},
  };
  for (const auto& p : places) {
    EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->objectName().toStdString();
  }

  // The views are as large as themselves; the source holds the picture, the result is white.
  EXPECT_EQ(w.Image1->View().width(), 400);
  EXPECT_EQ(w.Image2->View().height(), 400);
  EXPECT_TRUE(w.Image1->View().hasPicture());
  EXPECT_EQ(*w.Image2->View().picture(), zonal::Picture(400, 400, zonal::kWhite));

  // The label: its own 32-pixel font, "14", sized to that text from 640, 24.
  EXPECT_EQ(w.Label1->Caption(), QStringLiteral("14"));
  EXPECT_EQ(w.Label1->font().pixelSize(), 32);
  EXPECT_EQ(w.Label1->pos(), QPoint(640, 24));
  EXPECT_EQ(w.Label1->size(), QFontMetrics(w.Label1->font()).size(Qt::TextSingleLine, "14"));

  EXPECT_EQ(w.Button1->Caption(), QStringLiteral("Process"));

  const TProgressBar& bar = *w.ProgressBar1;
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 800);
  EXPECT_EQ(bar.StepSize(), 16);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_TRUE(bar.Smooth());
  EXPECT_EQ(bar.Orientation(), TProgressBar::pbHorizontal);
  EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);

  const TTrackBar& slider = *w.TrackBar1;
  EXPECT_EQ(slider.orientation(), Qt::Horizontal);
  EXPECT_EQ(slider.Min(), 1);
  EXPECT_EQ(slider.Max(), 14);
  EXPECT_EQ(slider.Position(), 14);
  EXPECT_EQ(slider.PageSize(), 1);
  EXPECT_EQ(slider.LineSize(), 1);
  EXPECT_EQ(slider.SelStart(), 14);  // kept as given, above SelEnd
  EXPECT_EQ(slider.SelEnd(), 1);
  EXPECT_TRUE(slider.ShowSelRange());
  EXPECT_EQ(slider.TickMarks(), TTrackBar::tmBottomRight);
  EXPECT_EQ(slider.TickValues(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(slider.ThumbLength(), 20);
  EXPECT_EQ(slider.ThumbRect().height(), 20);
  EXPECT_GT(slider.ValueToPixel(14), slider.ValueToPixel(13));  // the thumb stands at the right end
  EXPECT_EQ(slider.ThumbRect().center().x(), slider.ValueToPixel(14));

  // Every setting in the layout named a real property: a misspelt one would have been stored as a
  // dynamic property instead, leaving the control at its default.
  EXPECT_TRUE(w.dynamicPropertyNames().isEmpty());
  for (QObject* child : w.children()) {
    EXPECT_TRUE(child->dynamicPropertyNames().isEmpty()) << child->objectName().toStdString();
  }

  // The program's own 32 × 32 icon.
  EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
  EXPECT_TRUE(boxes_.empty());
}

// "Process" steps the bar once per column of blocks; the layout's range is exactly that many steps,
// so one pass takes the bar once round from Min back to where it started.
TEST_F(WindowTest, ProgressBarRangeIsOnePassOfSteps) {
  PutSampleDemo();
  const TForm1& w = Create();
  EXPECT_EQ(w.ProgressBar1->Max(), w.ProgressBar1->StepSize() * zonal::kPassSteps);
}

TEST_F(WindowTest, FocusStartsOnProcessAndTabGoesToTheSlider) {
  PutSampleDemo();
  TForm1& w = Create();
  Show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), w.Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.TrackBar1);  // the progress bar takes no focus
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.Button1);
}

TEST_F(WindowTest, LabelFollowsTheSliderByKeyboardWithinOneToFourteen) {
  PutSampleDemo();
  TForm1& w = Create();
  Show();
  const QFontMetrics metrics(w.Label1->font());
  const struct {
    Qt::Key key;
    int position;
  } steps[] = {
      {Qt::Key_Left, 13},    {Qt::Key_PageUp, 12},   {Qt::Key_PageDown, 13}, {Qt::Key_Right, 14},
      {Qt::Key_Right, 14},   {Qt::Key_PageDown, 14}, {Qt::Key_Down, 14},  // stays at the top
      {Qt::Key_Home, 1},     {Qt::Key_Left, 1},      {Qt::Key_PageUp, 1},    {Qt::Key_Up, 1},
      {Qt::Key_Down, 2},     {Qt::Key_Right, 3},     {Qt::Key_End, 14},      {Qt::Key_Home, 1},
      {Qt::Key_PageDown, 2}, {Qt::Key_Down, 3},      {Qt::Key_Right, 4},     {Qt::Key_Right, 5},
      {Qt::Key_Right, 6},    {Qt::Key_Right, 7},
  };
  for (const auto& s : steps) {
    QTest::keyClick(w.TrackBar1, s.key);
    const QString text = QString::number(s.position);
    SCOPED_TRACE("after key " + std::to_string(s.key) + " expecting " + text.toStdString());
    EXPECT_EQ(w.TrackBar1->Position(), s.position);
    EXPECT_EQ(w.Label1->Caption(), text);
    EXPECT_EQ(w.Label1->pos(), QPoint(640, 24));
    EXPECT_EQ(w.Label1->size(), metrics.size(Qt::TextSingleLine, text));
  }
  // "7" takes less room than "14".
  EXPECT_LT(w.Label1->width(), metrics.size(Qt::TextSingleLine, "14").width());
}

TEST_F(WindowTest, ProcessPaintsThePassResultAndStepsTheBarWithoutResetting) {
  PutSampleDemo();
  TForm1& w = Create();
  Show();
  const zonal::Picture source = zonal::LoadBmpFile(kSampleDemo);
  EXPECT_TRUE(Shows(Shot(w.Image1), source));
  EXPECT_TRUE(Shows(Shot(w.Image2), zonal::Picture(400, 400, zonal::kWhite)));

  w.TrackBar1->SetPosition(3);
  EXPECT_EQ(w.Label1->Caption(), QStringLiteral("3"));
  std::vector<int> steps;
  QObject::connect(w.ProgressBar1, &TProgressBar::PositionChanged,
                   [&](int position) { steps.push_back(position); });
  std::vector<int> fifty;
  for (int i = 1; i <= 50; ++i) fifty.push_back(16 * i);

  const zonal::Picture expected = PassResult(source, 3);
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(steps, fifty);
  EXPECT_EQ(w.ProgressBar1->Position(), 800);
  const QImage first = Shot(w.Image2);
  EXPECT_TRUE(Shows(first, expected));
  EXPECT_EQ(*w.Image2->View().picture(), expected);
  EXPECT_TRUE(Shows(Shot(w.Image1), source));  // the source is only read

  // Again: the same picture; the bar goes on from 800 (816 wraps to 16) and is never set to 0.
  steps.clear();
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(steps, fifty);
  EXPECT_EQ(Shot(w.Image2), first);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowTest, BrokenDemoShowsTheErrorBoxThenTheWindowWorksOnWhite) {
  const auto cwd = [] { return QString::fromStdString(std::filesystem::current_path().string()); };
  const struct {
    const char* name;
    std::function<void()> make;
    std::function<QString()> text;
  } cases[] = {
      {"missing", [] {},
       [&] { return "Cannot open file \"" + cwd() + "/demo.bmp\". No such file or directory."; }},
      {"a PNG picture named demo.bmp",
       [] {
         QImage png(16, 16, QImage::Format_RGB32);
         png.fill(Qt::red);
         ASSERT_TRUE(png.save("demo.bmp", "PNG"));
       },
       [] { return QStringLiteral("Bitmap image is not valid."); }},
      {"cut off inside the info header",
       [] {
         std::ifstream in(kSampleDemo, std::ios::binary);
         std::vector<char> head(30);
         in.read(head.data(), static_cast<std::streamsize>(head.size()));
         std::ofstream("demo.bmp", std::ios::binary).write(head.data(), in.gcount());
       },
       [] { return QStringLiteral("Stream read error."); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("demo.bmp");
    c.make();
    boxes_.clear();
    TForm1& w = Create();

    // The box came during creation, before the window is shown.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Title, QStringLiteral("zonal_ui_tests"));
    EXPECT_EQ(boxes_[0].Text, c.text());
    EXPECT_FALSE(w.isVisible());
    // The set-up stopped at the load: neither view holds anything.
    EXPECT_FALSE(w.Image1->View().hasPicture());
    EXPECT_FALSE(w.Image2->View().hasPicture());

    Show();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(*w.Image1->View().picture(), zonal::Picture(400, 400, zonal::kWhite));
    // The pass over white gives white, 255 exactly.
    EXPECT_TRUE(Shows(Shot(w.Image2), zonal::Picture(400, 400, zonal::kWhite)));
    EXPECT_EQ(w.ProgressBar1->Position(), 800);
  }
}

}  // namespace
