// The "Compare" window: opened from the main window's menu and by Ctrl+T, its curves the method
// table's figures, K following the slider until set, its pictures those zonal-cli writes, Ctrl+C
// giving exactly zonal-cli --compare's text, and new figures after a new picture; its rate
// figures the rows of zonal-cli --rd (and Ctrl+C its text), its coders' pictures those zonal-cli
// --coder writes, and "Same size" the nearest rate. Each test runs in a temporary folder holding
// demo.bmp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "coding/coders.h"
#include "compare_window.h"
#include "io/bmp.h"
#include "methods/methods.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;
using zonal::Method;
using zonal::Rule;
using zonal::Transform;
using zonal::test::RunZonalCli;

// The rows of `table` for `method`.
std::vector<zonal::MethodFigures> RowsOf(const std::vector<zonal::MethodFigures>& table,
                                         Method method) {
  std::vector<zonal::MethodFigures> rows;
  for (const auto& f : table) {
    if (f.method == method) rows.push_back(f);
  }
  return rows;
}

class CompareWindowTest : public zonal::test::ToolWindowTest<CompareWindow> {
 protected:
  CompareWindowTest() : ToolWindowTest(InstallCompareWindow, QStringLiteral("Compare Methods…")) {}
  CompareWindow* Window() const { return FindWindow(); }
};

TEST_F(CompareWindowTest, OpensFromTheMenuAndByCtrlT) {
  QAction* entry = MenuEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
  EXPECT_EQ(Window(), nullptr);  // made only when asked for

  CompareWindow& window = Open();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Compare"));
  EXPECT_FALSE(window.isModal());
  window.close();

  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Window(), &window);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(CompareWindowTest, CurvesAreTheMethodTablesFigures) {
  CompareWindow& window = Open();
  const std::vector<Method> defaults = {
      {Transform::kDct, Rule::kZone},    {Transform::kDct, Rule::kLargest},
      {Transform::kDft, Rule::kZigzag},  {Transform::kWht, Rule::kZigzag},
      {Transform::kHaar, Rule::kZigzag}, {Transform::kKlt, Rule::kZigzag}};
  EXPECT_EQ(window.Curves(), defaults);
  // One more, ticked as the learner would.
  window.SetCurveShown({Transform::kDft, Rule::kVariance}, true);
  std::vector<Method> shown = defaults;
  shown.insert(shown.begin() + 3, Method{Transform::kDft, Rule::kVariance});
  ASSERT_EQ(window.Curves(), shown);

  const auto table = zonal::CompareMethods(zonal::LoadBmpFile("demo.bmp"));
  for (const auto figure : {CompareWindow::Figure::Psnr, CompareWindow::Figure::Ssim,
                            CompareWindow::Figure::EnergyLost}) {
    window.SetFigure(figure);
    const auto* axis = window.Chart().axes(Qt::Vertical).value(0);
    ASSERT_NE(axis, nullptr);
    // Off the scale: an infinite PSNR at the top, a loss of nothing at the bottom.
    const auto* linear = qobject_cast<const QValueAxis*>(axis);
    const auto* log = qobject_cast<const QLogValueAxis*>(axis);
    ASSERT_EQ(log != nullptr, figure == CompareWindow::Figure::EnergyLost);
    const double top = linear ? linear->max() : 1.0;
    const double bottom = log ? log->min() : 0.0;
    for (const Method& m : shown) {
      SCOPED_TRACE(window.Chart().title().toStdString() + " " +
                   std::string(zonal::TransformName(m.transform)) + " " +
                   std::string(zonal::RuleName(m.rule)));
      QList<QPointF> expected;
      for (const auto& f : RowsOf(table, m)) {
        double y = figure == CompareWindow::Figure::Psnr   ? (std::isinf(f.psnr) ? top : f.psnr)
                   : figure == CompareWindow::Figure::Ssim ? *f.ssim
                                                           : 1.0 - f.energy;
        if (log && y < 1e-10) y = bottom;
        expected.append({double(f.kept), y});
      }
      EXPECT_EQ(window.CurvePoints(m), expected);
    }
  }
  // The zone's points stand where its zones fall: K = 1, 3, 6, 10 …
  const QList<QPointF> zone = window.CurvePoints({Transform::kDct, Rule::kZone});
  ASSERT_EQ(zone.size(), 15);
  EXPECT_EQ(zone[0].x(), 1);
  EXPECT_EQ(zone[3].x(), 10);
  EXPECT_EQ(zone[14].x(), 64);

  window.SetCurveShown({Transform::kDct, Rule::kLargest}, false);
  EXPECT_TRUE(window.CurvePoints({Transform::kDct, Rule::kLargest}).isEmpty());
}

TEST_F(CompareWindowTest, KFollowsTheSliderUntilSetHere) {
  form_->TrackBar1->SetPosition(4);
  CompareWindow& window = Open();
  EXPECT_TRUE(window.FollowsSlider());
  EXPECT_EQ(window.K(), 15);  // kept(4)
  form_->TrackBar1->SetPosition(3);
  EXPECT_EQ(window.K(), 10);
  EXPECT_TRUE(window.Chart().title().contains(QStringLiteral("K = 10 ")));

  // Set in the window itself: the slider no longer moves it.
  auto* box = window.findChild<QSpinBox*>();
  ASSERT_NE(box, nullptr);
  box->setValue(30);
  EXPECT_EQ(window.K(), 30);
  EXPECT_FALSE(window.FollowsSlider());
  form_->TrackBar1->SetPosition(7);
  EXPECT_EQ(window.K(), 30);
  EXPECT_EQ(window.PictureFigures(0).kept, 30);

  // "Follow the slider" brings the link back at once.
  QCheckBox* follow = nullptr;
  for (QCheckBox* check : window.findChildren<QCheckBox*>()) {
    if (check->text() == QStringLiteral("Follow the slider")) follow = check;
  }
  ASSERT_NE(follow, nullptr);
  EXPECT_FALSE(follow->isChecked());
  follow->click();
  EXPECT_TRUE(window.FollowsSlider());
  EXPECT_EQ(window.K(), 36);  // kept(7)
  EXPECT_EQ(box->value(), 36);
  form_->TrackBar1->SetPosition(1);
  EXPECT_EQ(window.K(), 3);
}

struct PictureCase {
  Method method;
  int k;
  const char* cliOptions;  // what zonal-cli is given for the same picture
  int parameter;           // the N or K the window uses
};

class ComparePicturesTest : public CompareWindowTest,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ComparePicturesTest, AreWhatZonalCliWrites) {
  const PictureCase& c = GetParam();
  CompareWindow& window = Open();
  window.SetK(c.k);
  window.SetPictureMethod(1, c.method);
  EXPECT_EQ(window.PictureMethod(1), c.method);
  EXPECT_EQ(window.PictureParameter(1), c.parameter);

  RunZonalCli(std::string(c.cliOptions) + " demo.bmp cli.png");
  const QImage cli = QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(cli.size(), QSize(400, 400));
  EXPECT_EQ(window.Picture(1), cli);

  const zonal::AreaAnalysis analysis(zonal::LoadBmpFile("demo.bmp"), c.method.transform);
  EXPECT_EQ(zonal::MethodFiguresLine(window.PictureFigures(1)),
            zonal::MethodFiguresLine(analysis.Figures(c.method.rule, c.parameter)));
  // The default left picture, dct zigzag, at the same K.
  EXPECT_EQ(window.PictureMethod(0), (Method{Transform::kDct, Rule::kZigzag}));
  EXPECT_EQ(window.PictureFigures(0).kept, c.k);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ComparePicturesTest,
    ::testing::Values(
        PictureCase{
            {Transform::kWht, Rule::kZigzag}, 10, "--transform wht --select zigzag --keep 10", 10},
        PictureCase{
            {Transform::kHaar, Rule::kLargest}, 5, "--transform haar --select largest --keep 5", 5},
        PictureCase{{Transform::kKlt, Rule::kVariance},
                    64,
                    "--transform klt --select variance --keep 64",
                    64},
        // A zone keeps the largest N whose count is at most K: N = 3 keeps 10 of 12.
        PictureCase{{Transform::kDct, Rule::kZone}, 12, "--zone 3", 3},
        PictureCase{
            {Transform::kDft, Rule::kZone}, 0, "--transform dft --select zigzag --keep 0", -1}));

TEST_F(CompareWindowTest, CtrlCCopiesWhatZonalCliComparePrints) {
  CompareWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::clipboard()->setText(QStringLiteral("nothing yet"));
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  const std::string expected = RunZonalCli("--compare demo.bmp");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(CompareWindowTest, NewPictureGivesNewFigures) {
  CompareWindow& window = Open();
  const Method zone{Transform::kDct, Rule::kZone};
  const QList<QPointF> before = window.CurvePoints(zone);
  const QImage picture = window.Picture(0);

  zonal::Picture other(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      other.setPixel(x, y, zonal::MakeColor(static_cast<std::uint8_t>(x * y % 251), 0, 0));
    }
  }
  form_->Image1->View().setPicture(other);
  EXPECT_EQ(window.CurvePoints(zone), before);  // nothing until the notice comes
  extras_->NotifySourceChanged();
  EXPECT_NE(window.CurvePoints(zone), before);
  EXPECT_NE(window.Picture(0), picture);
  const auto rows = RowsOf(zonal::CompareMethods(other), zone);
  ASSERT_EQ(window.CurvePoints(zone).size(), static_cast<qsizetype>(rows.size()));
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    EXPECT_EQ(window.CurvePoints(zone)[static_cast<qsizetype>(i)].y(), rows[i].psnr);
  }
  EXPECT_EQ(window.CompareText().toStdString(), zonal::CompareTable(other));
}

// The rows of zonal-cli --rd's table for the demo picture, as the core makes them (the CLI's own
// text is checked against them).
std::vector<zonal::RdRow> RdRowsOf(const char* path, int zoneQuality) {
  const zonal::CodingAnalysis analysis(zonal::ReadArea(zonal::LoadBmpFile(path), false));
  return analysis.RdTable(zoneQuality, false);
}

std::vector<zonal::RdRow> RowsOf(const std::vector<zonal::RdRow>& table, const char* coder) {
  std::vector<zonal::RdRow> rows;
  for (const auto& row : table) {
    if (row.coder == coder) rows.push_back(row);
  }
  return rows;
}

// The value a rate figure plots for a row.
double RateValue(const zonal::RdRow& row, CompareWindow::Figure figure) {
  return figure == CompareWindow::Figure::PsnrRate ? row.psnr : row.ssim.value();
}

TEST_F(CompareWindowTest, RateCurvesAreZonalCliRdRows) {
  CompareWindow& window = Open();
  form_->TrackBar1->setValue(5);
  window.SetFigure(CompareWindow::Figure::PsnrRate);
  window.SetZoneQuality(50);
  for (compare::RateCurve curve : compare::kRateCurves) window.SetRateCurveShown(curve, true);
  const std::vector<zonal::RdRow> table = RdRowsOf("demo.bmp", 50);
  ASSERT_EQ(zonal::RdTableText(table), RunZonalCli("--rd --quality 50 demo.bmp"));

  const struct {
    compare::RateCurve curve;
    const char* coder;
  } curves[] = {{compare::RateCurve::kJpeg, "jpeg"},
                {compare::RateCurve::kLibjpeg, "libjpeg"},
                {compare::RateCurve::kAllocation, "allocation"},
                {compare::RateCurve::kZone, "zone"}};
  // The bits-per-pixel axis: 0 … 2 unless widened. Each curve shows its rows up to there and the
  // next one, where its line leaves the chart; allocation goes on to 8 bits per pixel unshown.
  const auto* axis = qobject_cast<QValueAxis*>(window.Chart().axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->min(), 0.0);
  EXPECT_EQ(axis->max(), 2.0);
  for (const auto& c : curves) {
    SCOPED_TRACE(c.coder);
    const std::vector<zonal::RdRow> rows = RowsOf(table, c.coder);
    const QList<QPointF> points = window.RatePoints(c.curve);
    ASSERT_LE(points.size(), static_cast<qsizetype>(rows.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
      const auto& row = rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(points[i], QPointF(row.bitsPerPixel, row.psnr));
    }
    if (points.size() < static_cast<qsizetype>(rows.size())) {
      EXPECT_GT(points.back().x(), 2.0);
      EXPECT_LE(points[points.size() - 2].x(), 2.0);
    }
    if (c.curve == compare::RateCurve::kAllocation) {
      EXPECT_LT(points.size(), static_cast<qsizetype>(rows.size()));
    }
  }

  window.SetRateEnd(16);
  for (CompareWindow::Figure figure :
       {CompareWindow::Figure::PsnrRate, CompareWindow::Figure::SsimRate}) {
    window.SetFigure(figure);
    for (const auto& c : curves) {
      SCOPED_TRACE(c.coder);
      const std::vector<zonal::RdRow> rows = RowsOf(table, c.coder);
      const QList<QPointF> points = window.RatePoints(c.curve);
      ASSERT_EQ(points.size(), static_cast<qsizetype>(rows.size()));
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const QPointF point = points[static_cast<qsizetype>(i)];
        EXPECT_EQ(point.x(), rows[i].bitsPerPixel);
        EXPECT_EQ(point.y(), RateValue(rows[i], figure));
      }
    }
    // Marked: jpeg and libjpeg at Q = 50, the zone at the slider's N = 5.
    const QList<QPointF> marks = window.MarkedPoints();
    EXPECT_EQ(marks.size(), 3);
    EXPECT_TRUE(marks.contains(window.RatePoints(compare::RateCurve::kJpeg)[49]));
    EXPECT_TRUE(marks.contains(window.RatePoints(compare::RateCurve::kLibjpeg)[49]));
    EXPECT_TRUE(marks.contains(window.RatePoints(compare::RateCurve::kZone)[5]));
  }
}

TEST_F(CompareWindowTest, CtrlCOnARateFigureCopiesWhatZonalCliRdPrints) {
  CompareWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.SetFigure(CompareWindow::Figure::PsnrRate);
  QApplication::clipboard()->setText(QStringLiteral("nothing yet"));
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  const std::string expected = RunZonalCli("--rd demo.bmp");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

// "Same size": the left coder at its parameter, the right coder set to the parameter whose rate
// comes closest; the right picture is then what zonal-cli --coder writes.
struct SameSizeCase {
  zonal::Coder left;
  int leftParameter;
  zonal::Coder right;
};

class SameSizeTest : public CompareWindowTest,
                     public ::testing::WithParamInterface<SameSizeCase> {};

TEST_P(SameSizeTest, PicksTheNearestRate) {
  const SameSizeCase& c = GetParam();
  CompareWindow& window = Open();
  window.SetPictureCoder(0, c.left, c.leftParameter);
  window.SetPictureCoder(1, c.right, 1);
  ASSERT_TRUE(window.SameSize());
  const int chosen = window.PictureCoderParameter(1);
  const double target = window.PictureRates(0).bitsPerPixel;
  const double gap = std::abs(window.PictureRates(1).bitsPerPixel - target);

  const zonal::CodingAnalysis analysis(zonal::ReadArea(zonal::LoadBmpFile("demo.bmp"), false));
  const auto rateFor = [&](zonal::Coder coder, int parameter) {
    return analysis.Measure("", parameter, analysis.Code({coder, parameter}), false).bitsPerPixel;
  };
  const auto rateOf = [&](int parameter) { return rateFor(c.right, parameter); };
  EXPECT_EQ(target, rateFor(c.left, c.leftParameter));
  EXPECT_EQ(window.PictureRates(1).bitsPerPixel, rateOf(chosen));
  if (c.right == zonal::Coder::kAllocation) {
    // Its bits grow with the budget: no nearer one on either side means none at all.
    for (int other : {chosen - 1, chosen + 1}) {
      if (other >= zonal::kMinBudget && other <= zonal::kMaxBudget) {
        EXPECT_LE(gap, std::abs(rateOf(other) - target)) << "B = " << other;
      }
    }
  } else {
    for (const zonal::RdRow& row :
         RowsOf(RdRowsOf("demo.bmp", 75), std::string(zonal::CoderName(c.right)).c_str())) {
      EXPECT_LE(gap, std::abs(row.bitsPerPixel - target)) << "Q = " << row.parameter;
    }
  }
  // The caption gives both rates.
  EXPECT_TRUE(window.RatesText().contains(QString::number(target, 'f', 4)));
  EXPECT_TRUE(
      window.RatesText().contains(QString::number(window.PictureRates(1).bitsPerPixel, 'f', 4)));

  const std::string option = c.right == zonal::Coder::kAllocation ? "--budget " : "--quality ";
  RunZonalCli("--coder " + std::string(zonal::CoderName(c.right)) + " " + option +
              std::to_string(chosen) + " demo.bmp cli.png");
  const QImage cli = QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(cli.size(), QSize(400, 400));
  EXPECT_EQ(window.Picture(1), cli);
}

INSTANTIATE_TEST_SUITE_P(
    Coders, SameSizeTest,
    ::testing::Values(SameSizeCase{zonal::Coder::kJpeg, 50, zonal::Coder::kAllocation},
                      SameSizeCase{zonal::Coder::kAllocation, 128, zonal::Coder::kJpeg},
                      SameSizeCase{zonal::Coder::kJpeg, 30, zonal::Coder::kLibjpeg}),
    [](const ::testing::TestParamInfo<SameSizeCase>& info) {
      return std::string(zonal::CoderName(info.param.left)) +
             std::to_string(info.param.leftParameter) + "_" +
             std::string(zonal::CoderName(info.param.right));
    });

TEST_F(CompareWindowTest, SameSizeNeedsACoderOnBothSides) {
  CompareWindow& window = Open();
  window.SetPictureCoder(1, zonal::Coder::kAllocation, 64);
  const QImage before = window.Picture(1);
  EXPECT_FALSE(window.SameSize());  // the left side shows a method
  EXPECT_EQ(window.PictureCoderParameter(1), 64);
  EXPECT_EQ(window.Picture(1), before);
  EXPECT_TRUE(window.RatesText().isEmpty());
  // Back to a method, the side has no coder.
  window.SetPictureMethod(1, Method{Transform::kDct, Rule::kZone});
  EXPECT_FALSE(window.PictureCoder(1).has_value());
}

// The pictures are drawn whole-pixel, centred: at 1:1 in the window's own size, at 2:1 or more
// given room, and never smoothed between pixels.
TEST(ZoomedPictureTest, DrawsAtTheLargestWholeZoomUnsmoothed) {
  QImage image(4, 3, QImage::Format_Grayscale8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgb(x * 80, x * 80, x * 80));
  }
  const struct {
    QSize size;
    int zoom;
  } cases[] = {{{4, 3}, 1}, {{7, 5}, 1}, {{8, 6}, 2}, {{12, 6}, 2}, {{13, 9}, 3}};
  for (const auto& c : cases) {
    ZoomedPicture view;
    view.SetPicture(image);
    view.resize(c.size);
    EXPECT_EQ(view.Zoom(), c.zoom) << c.size.width() << " x " << c.size.height();
    const QImage drawn = view.grab().toImage();
    const int left = (c.size.width() - 4 * c.zoom) / 2;  // centred
    const int top = (c.size.height() - 3 * c.zoom) / 2;
    for (int x = 0; x < 4 * c.zoom; ++x) {
      EXPECT_EQ(qGray(drawn.pixel(left + x, top)), x / c.zoom * 80) << x;
    }
  }
}

}  // namespace
