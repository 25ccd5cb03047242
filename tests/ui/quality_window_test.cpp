// The "Quality" window: opened from the main window's menu and by Ctrl+R, its marker following the
// slider, Ctrl+C giving exactly zonal-cli --sweep's text, new figures after a new picture, and
// the chart saved as PNG or SVG. Each test runs in a temporary folder holding demo.bmp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QMenu>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Unit1.h"
#include "io/bmp.h"
#include "quality/figures.h"
#include "quality_window.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QualityWindowTest : public zonal::test::ToolWindowTest<QualityWindow> {
 protected:
  QualityWindowTest() : ToolWindowTest(InstallQualityCurve, QStringLiteral("Quality Curve…")) {}
  QualityWindow* Window() const { return FindWindow(); }
};

TEST_F(QualityWindowTest, OpensFromTheMenuAndByCtrlR) {
  QAction* entry = MenuEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_EQ(Window(), nullptr);  // made only when asked for

  QualityWindow& window = Open();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quality"));
  EXPECT_FALSE(window.isModal());
  window.close();

  // Ctrl+R in the main window brings the same window back.
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Window(), &window);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(QualityWindowTest, MarkerFollowsTheSlider) {
  form_->TrackBar1->SetPosition(5);
  QualityWindow& window = Open();
  const auto& figures = window.Figures();
  ASSERT_EQ(figures.size(), 15u);
  EXPECT_EQ(window.MarkedZone(), 5);  // where the slider stood when it opened

  form_->TrackBar1->SetPosition(3);
  EXPECT_EQ(window.MarkedZone(), 3);
  EXPECT_EQ(window.PsnrMarker(), QPointF(3, figures[3].psnr));
  EXPECT_EQ(window.SsimMarker(), QPointF(3, *figures[3].ssim));
  EXPECT_TRUE(window.Chart().title().contains(QStringLiteral("N = 3 ")));

  // The keyboard moves the slider one step; the marker goes with it.
  QTest::keyClick(form_->TrackBar1, Qt::Key_Left);
  EXPECT_EQ(window.MarkedZone(), 2);

  // At 14 nothing is lost: the PSNR is infinite and drawn at the top of its axis, labelled "∞".
  ASSERT_TRUE(std::isinf(figures[14].psnr));
  form_->TrackBar1->SetPosition(14);
  const auto* psnrAxis = qobject_cast<QValueAxis*>(window.Chart().axes(Qt::Vertical).value(0));
  ASSERT_NE(psnrAxis, nullptr);
  EXPECT_EQ(window.PsnrMarker(), QPointF(14, psnrAxis->max()));
  EXPECT_GT(psnrAxis->max(), figures[13].psnr);
  bool labelled = false;
  for (QAbstractSeries* series : window.Chart().series()) {
    const auto* points = qobject_cast<QScatterSeries*>(series);
    if (points && points->pointLabelsFormat() == QStringLiteral("∞") &&
        points->pointLabelsVisible()) {
      labelled = points->points() == QList<QPointF>{QPointF(14, psnrAxis->max())};
    }
  }
  EXPECT_TRUE(labelled);
  EXPECT_TRUE(window.Chart().title().contains(QStringLiteral("PSNR ∞")));
}

TEST_F(QualityWindowTest, CtrlCCopiesWhatZonalCliSweepPrints) {
  QualityWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::clipboard()->setText(QStringLiteral("nothing yet"));
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  const std::string expected =
      zonal::test::RunZonalCli("--sweep '" + (fs::current_path() / "demo.bmp").string() + "'");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(QualityWindowTest, NewPictureGivesNewFigures) {
  QualityWindow& window = Open();
  const auto before = window.FiguresText();
  const zonal::Picture demo = zonal::LoadBmpFile("demo.bmp");

  // Another picture in the source view (as Open or a drop would put it), then the notice.
  zonal::Picture other(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      other.setPixel(x, y, zonal::MakeColor(static_cast<std::uint8_t>(x * y % 251), 0, 0));
    }
  }
  form_->Image1->View().setPicture(other);
  EXPECT_EQ(window.FiguresText(), before);  // nothing until the notice comes
  extras_->NotifySourceChanged();
  EXPECT_EQ(window.FiguresText().toStdString(), zonal::FiguresTable(zonal::AreaSweep(other)));
  EXPECT_NE(window.FiguresText(), before);

  // No picture at all (a failed load): the pass reads white, which every N keeps exactly.
  form_->Image1->View() = zonal::PictureView(400, 400);
  extras_->NotifySourceChanged();
  for (const zonal::ZoneFigures& f : window.Figures()) {
    EXPECT_EQ(f.mse, 0.0);
    EXPECT_EQ(f.ssim, 1.0);
  }
  EXPECT_EQ(window.PsnrMarker().y(),
            qobject_cast<QValueAxis*>(window.Chart().axes(Qt::Vertical).value(0))->max());
}

TEST_F(QualityWindowTest, SavesTheChartAsPngOrSvgByExtension) {
  QualityWindow& window = Open();
  const fs::path dir = fs::current_path();
  QString error;

  ASSERT_TRUE(window.SaveChart(QString::fromStdString((dir / "chart.png").string()), &error))
      << error.toStdString();
  EXPECT_TRUE(ReadAll(dir / "chart.png").starts_with("\x89PNG\r\n\x1a\n"));
  ASSERT_TRUE(window.SaveChart(QString::fromStdString((dir / "chart.SVG").string()), &error))
      << error.toStdString();
  const std::string svg = ReadAll(dir / "chart.SVG");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);

  // Failures leave what was there, and no temporary file behind.
  std::ofstream(dir / "chart.bmp") << "old";
  const struct {
    const char* name;
    const char* why;
  } failures[] = {
      {"chart.bmp", "must end in .png or .svg"},  // a type it doesn't write
      {"chart", "must end in .png or .svg"},      // no extension to go by
      {"missing/chart.png", ""},                  // a folder that isn't there
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    error.clear();
    EXPECT_FALSE(window.SaveChart(QString::fromStdString((dir / f.name).string()), &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(f.why))) << error.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(ReadAll(dir / "chart.bmp"), "old");
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4);  // demo.bmp, chart.png, chart.SVG, chart.bmp
}

}  // namespace
