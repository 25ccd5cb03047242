// The Compare window at other block sizes: the "Block size" chooser (Alt+B) sets both pictures,
// the curves against K (their axis to n²) and the allocation curve; "Follow the slider" takes the
// zone N's count at n; the pictures are those zonal-cli --block n writes; the figures against
// block size are the rows of zonal-cli --block-sweep, which Ctrl+C copies; the KLT short of blocks
// has no picture and says why. Each test runs in a temporary folder holding demo.bmp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLogValueAxis>
#include <QSpinBox>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "compare_window.h"
#include "io/bmp.h"
#include "methods/methods.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

using zonal::Method;
using zonal::Rule;
using zonal::Transform;
using zonal::test::RunZonalCli;
using Figure = CompareWindow::Figure;

class CompareBlockTest : public zonal::test::ToolWindowTest<CompareWindow> {
 protected:
  CompareBlockTest() : ToolWindowTest(InstallCompareWindow, QStringLiteral("Compare Methods…")) {}
};

TEST_F(CompareBlockTest, AltBChoosesTheSizeOfTheCurvesAndTheirAxis) {
  form_->TrackBar1->SetPosition(3);
  CompareWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.BlockSize(), 8);
  EXPECT_EQ(window.K(), 10);
  // Alt+B reaches the chooser, which lists the sizes.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
  auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 5);
  EXPECT_EQ(box->currentText(), QStringLiteral("8 × 8"));
  box->setCurrentIndex(1);  // 4 × 4
  EXPECT_EQ(window.BlockSize(), 4);

  // The zone N = 3 keeps u + v <= 3 of 4 × 4: 1 + 2 + 3 + 4 = 10; and all 16 at N = 14.
  EXPECT_TRUE(window.FollowsSlider());
  EXPECT_EQ(window.K(), 10);
  form_->TrackBar1->SetPosition(14);
  EXPECT_EQ(window.K(), 16);
  const auto* kAxis = qobject_cast<QValueAxis*>(window.Chart().axes(Qt::Horizontal).value(0));
  ASSERT_NE(kAxis, nullptr);
  EXPECT_EQ(kAxis->max(), 16.0);

  // Each curve is the method table's at 4 × 4 (zonal-cli --compare --block 4).
  const auto table = zonal::CompareMethods(zonal::LoadBmpFile("demo.bmp"), false, nullptr, 4);
  for (const Method& m : window.Curves()) {
    QList<QPointF> expected;
    for (const auto& f : table) {
      if (f.method == m) expected.append({double(f.kept), std::isinf(f.psnr) ? 0.0 : f.psnr});
    }
    QList<QPointF> shown = window.CurvePoints(m);
    for (QPointF& p : shown) {
      if (p.y() == qobject_cast<QValueAxis*>(window.Chart().axes(Qt::Vertical).value(0))->max()) {
        p.setY(0.0);  // an infinite PSNR drawn at the top
      }
    }
    EXPECT_EQ(shown, expected) << compare::MethodName(m).toStdString();
  }
  // At 16 × 16 the zone N = 14 keeps the 120 coefficients with u + v <= 14 of 256.
  window.SetBlockSize(16);
  EXPECT_EQ(window.K(), 120);
  // A K set by hand keeps its share of the block: 60 of 256 is 15 of 64.
  window.SetK(60);
  window.SetBlockSize(8);
  EXPECT_EQ(window.K(), 15);
  EXPECT_FALSE(window.FollowsSlider());
  // Ctrl+C gives zonal-cli --compare --block n.
  window.SetBlockSize(2);
  EXPECT_EQ(window.CompareText().toStdString(), RunZonalCli("--compare --block 2 demo.bmp"));

  // At 16 × 16 a curve against K has 65 points, K = 0, 4 … 256, each the table's row there (the
  // zone every N); Ctrl+C still gives the whole table.
  window.SetBlockSize(16);
  const auto table16 = zonal::CompareMethods(zonal::LoadBmpFile("demo.bmp"), false, nullptr, 16);
  for (const Method& m : window.Curves()) {
    QList<QPointF> expected;
    for (const auto& f : table16) {
      if (f.method == m && (m.rule == Rule::kZone || f.kept % 4 == 0)) {
        expected.append({double(f.kept), f.psnr});
      }
    }
    const QList<QPointF> shown = window.CurvePoints(m);
    if (m.rule != Rule::kZone) {
      EXPECT_EQ(shown.size(), 65);
    }
    ASSERT_EQ(shown.size(), expected.size()) << compare::MethodName(m).toStdString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].x(), expected[i].x());
      if (std::isfinite(expected[i].y())) {
        EXPECT_EQ(shown[i].y(), expected[i].y());
      }
    }
  }
  EXPECT_EQ(window.CompareText().toStdString(), RunZonalCli("--compare --block 16 demo.bmp"));
}

struct SizedPicture {
  Method method;
  int n;
  int k;
  const char* cliOptions;
};

class CompareBlockPicturesTest : public CompareBlockTest,
                                 public ::testing::WithParamInterface<SizedPicture> {};

TEST_P(CompareBlockPicturesTest, AreWhatZonalCliWrites) {
  const SizedPicture& c = GetParam();
  CompareWindow& window = Open();
  window.SetBlockSize(c.n);
  window.SetK(c.k);
  window.SetPictureMethod(1, c.method);
  RunZonalCli(std::string(c.cliOptions) + " demo.bmp cli.png");
  const QImage cli = QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(cli.size(), QSize(400, 400));
  EXPECT_EQ(window.Picture(1), cli);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CompareBlockPicturesTest,
    ::testing::Values(
        SizedPicture{{Transform::kDct, Rule::kZigzag}, 2, 1, "--block 2 --select zigzag --keep 1"},
        SizedPicture{{Transform::kWht, Rule::kVariance},
                     4,
                     5,
                     "--block 4 --transform wht --select variance --keep 5"},
        SizedPicture{{Transform::kHaar, Rule::kLargest},
                     16,
                     40,
                     "--block 16 --transform haar --select largest --keep 40"},
        SizedPicture{{Transform::kKlt, Rule::kZigzag},
                     16,
                     64,
                     "--block 16 --transform klt --select zigzag --keep 64"},
        // 32 × 32 blocks over 416 × 416, the area's last column and row repeated; 400 × 400 shown.
        SizedPicture{{Transform::kDft, Rule::kZigzag},
                     32,
                     100,
                     "--block 32 --transform dft --select zigzag --keep 100"},
        // The zone N = 4 of 32 × 32 keeps 15, the largest zone within K = 20.
        SizedPicture{{Transform::kDct, Rule::kZone}, 32, 20, "--block 32 --zone 4"}));

TEST_F(CompareBlockTest, TheKltShortOfBlocksHasNoPictureAndSaysWhy) {
  CompareWindow& window = Open();
  window.SetBlockSize(32);
  window.SetPictureMethod(1, {Transform::kKlt, Rule::kZigzag});
  // 169 blocks of 32 × 32 for 1,024 dimensions: zonal-cli refuses it in the same words.
  EXPECT_TRUE(window.PictureFiguresText(1).contains(QStringLiteral("1024")));
  EXPECT_TRUE(window.PictureFiguresText(1).contains(QStringLiteral("169")));
  EXPECT_TRUE(window.CurvePoints({Transform::kKlt, Rule::kZigzag}).isEmpty());
  EXPECT_EQ(window.Picture(1).pixel(200, 200), qRgb(255, 255, 255));
  // The other side still shows its method at 32.
  EXPECT_EQ(window.PictureMethod(0), (Method{Transform::kDct, Rule::kZigzag}));
  EXPECT_FALSE(window.CurvePoints({Transform::kDct, Rule::kZone}).isEmpty());
}

// The columns of a --block-sweep row.
struct SweepRow {
  std::string transform;
  int n = 0;
  std::string mse;
  std::string gain;
};

std::vector<SweepRow> ParseSweep(const std::string& text) {
  std::vector<SweepRow> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    SweepRow row;
    std::string kept, psnr, ssim, energy;
    fields >> row.transform >> row.n >> kept >> row.mse >> psnr >> ssim >> energy >> row.gain;
    rows.push_back(row);
  }
  return rows;
}

TEST_F(CompareBlockTest, FiguresAgainstBlockSizeAreZonalCliBlockSweepRows) {
  CompareWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    Rule rule;
    int d;
    const char* options;
  } cases[] = {{Rule::kVariance, 4, "--select variance --fraction 0.25"},
               {Rule::kZigzag, 16, "--select zigzag --fraction 0.0625"},
               {Rule::kLargest, 2, "--select largest --fraction 0.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    window.SetBlockRule(c.rule);
    window.SetShareDenominator(c.d);
    const std::string cli = RunZonalCli(std::string("--block-sweep ") + c.options + " demo.bmp");
    const std::vector<SweepRow> rows = ParseSweep(cli);
    ASSERT_EQ(rows.size(), 25u);
    for (const Figure figure : {Figure::ErrorBlock, Figure::GainBlock}) {
      window.SetFigure(figure);
      const auto* axis = qobject_cast<QLogValueAxis*>(window.Chart().axes(Qt::Horizontal).value(0));
      ASSERT_NE(axis, nullptr);
      EXPECT_EQ(axis->base(), 2.0);
      for (Transform t : zonal::kTransforms) {
        QList<QPointF> expected;
        for (const SweepRow& row : rows) {
          if (row.transform != zonal::TransformName(t) || row.mse == "-") continue;
          // The table prints six decimals of the MSE and four of the gain.
          const double value =
              figure == Figure::ErrorBlock ? std::sqrt(std::stod(row.mse)) : std::stod(row.gain);
          expected.append({double(row.n), value});
        }
        const QList<QPointF> points = window.BlockPoints(t);
        ASSERT_EQ(points.size(), expected.size()) << zonal::TransformName(t);
        for (qsizetype i = 0; i < points.size(); ++i) {
          EXPECT_EQ(points[i].x(), expected[i].x());
          EXPECT_NEAR(points[i].y(), expected[i].y(), figure == Figure::ErrorBlock ? 1e-6 : 1e-4);
        }
      }
      // The KLT at 32 × 32 has too few blocks: four points, the others five.
      EXPECT_EQ(window.BlockPoints(Transform::kKlt).size(), 4);
      EXPECT_EQ(window.BlockPoints(Transform::kDct).size(), 5);
      QApplication::clipboard()->setText(QStringLiteral("nothing yet"));
      QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
      EXPECT_EQ(QApplication::clipboard()->text().toStdString(), cli);
    }
  }
}

TEST_F(CompareBlockTest, TheAllocationCurveFollowsTheBlockSize) {
  CompareWindow& window = Open();
  window.SetFigure(Figure::PsnrRate);
  window.SetRateEnd(16);
  window.SetBlockSize(4);
  const zonal::CodingAnalysis coding(zonal::ReadArea(zonal::LoadBmpFile("demo.bmp"), false), 4);
  std::vector<zonal::RdRow> rows =
      coding.CurveRows(zonal::RdCurve::kAllocation, zonal::kDefaultQuality, false, false);
  const QList<QPointF> points = window.RatePoints(compare::RateCurve::kAllocation);
  // B = 0, 2 … 128 bits a 4 × 4 block.
  ASSERT_EQ(points.size(), static_cast<qsizetype>(rows.size()));
  ASSERT_EQ(rows.size(), 65u);
  for (qsizetype i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].x(), rows[static_cast<std::size_t>(i)].bitsPerPixel);
  }
  // The jpeg curve stays 8 × 8, as the file format is; Ctrl+C gives zonal-cli --rd --block 4.
  EXPECT_EQ(window.RdText().toStdString(), RunZonalCli("--rd --block 4 demo.bmp"));
  // A picture showing allocation codes 4 × 4 blocks, its budget up to 16 · 16 bits.
  window.SetPictureCoder(1, zonal::Coder::kAllocation, 16);
  RunZonalCli("--coder allocation --block 4 --budget 16 demo.bmp cli.png");
  EXPECT_EQ(window.Picture(1),
            QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8));

  // "Same size" beside jpeg at Q = 50: of every budget 0 … 256 at 4 × 4, the one whose coded
  // rate comes nearest (the lower on a tie), not only the table's steps.
  window.SetPictureCoder(0, zonal::Coder::kJpeg, 50);
  ASSERT_TRUE(window.SameSize());
  const double target = window.PictureRates(0).bitsPerPixel;
  int best = -1;
  double nearest = 1e9;
  for (int b = 0; b <= 256; ++b) {
    const double rate =
        coding.Measure("", b, coding.Code({zonal::Coder::kAllocation, b}), false).bitsPerPixel;
    if (std::abs(rate - target) < nearest) {
      nearest = std::abs(rate - target);
      best = b;
    }
  }
  EXPECT_EQ(window.PictureCoderParameter(1), best);
}

}  // namespace
