// The "Colour" window: opened from the main window's menu and by Ctrl+K; its pictures, figures and
// file those zonal-cli --colour writes for each coder, quality and sampling, chosen with the
// mouse's controls or the keyboard's Alt keys; the planes at their coded size; the chart's curves
// the rows of zonal-cli --rd --colour, and Ctrl+C its text; "Save as JPEG…" (Ctrl+J) writing
// zonal-cli's file; a grey picture's note; and new figures after a new picture but not after the
// luma is switched. Each test runs in a temporary folder holding demo.bmp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Unit1.h"
#include "colour/plane_view.h"
#include "colour_window.h"
#include "file_commands.h"
#include "io/load.h"
#include "picture/color.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;
using zonal::Coder;
using zonal::Subsampling;
using zonal::test::ReadBytes;
using zonal::test::RunZonalCli;

// The first (x, y) where `image` differs from `picture`, as text; "" when they are the same
// picture.
std::string FirstDifference(const QImage& image, const zonal::Picture& picture) {
  if (image.width() != picture.width() || image.height() != picture.height()) {
    return "sizes " + std::to_string(image.width()) + "x" + std::to_string(image.height()) +
           " and " + std::to_string(picture.width()) + "x" + std::to_string(picture.height());
  }
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb shown = image.pixel(x, y);
      const zonal::TColor colour = picture.pixel(x, y);
      if (qRed(shown) != zonal::RedOf(colour) || qGreen(shown) != zonal::GreenOf(colour) ||
          qBlue(shown) != zonal::BlueOf(colour)) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return "";
}

// `value` as the table prints it, with four decimals.
std::string Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ColourWindowTest : public zonal::test::ToolWindowTest<ColourWindow> {
 protected:
  ColourWindowTest() : ToolWindowTest(InstallColourWindow, QStringLiteral("Colour…")) {}
  ColourWindow* Window() const { return FindWindow(); }
};

TEST_F(ColourWindowTest, OpensFromTheMenuAndByCtrlK) {
  QAction* entry = MenuEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_EQ(Window(), nullptr);  // made only when asked for

  ColourWindow& window = Open();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Colour"));
  EXPECT_FALSE(window.isModal());
  // It starts where zonal-cli --colour does: jpeg at the default quality, 4:2:0.
  EXPECT_EQ(window.Coder(), Coder::kJpeg);
  EXPECT_EQ(window.Quality(), 75);
  EXPECT_EQ(window.Subsampling(), Subsampling::k420);
  window.close();

  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(Window(), &window);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(ColourWindowTest, PicturesFiguresAndFileAreZonalClis) {
  ColourWindow& window = Open();
  // The area as loaded, in colour: what zonal-cli reads of demo.bmp's top-left 400 × 400.
  const zonal::Picture demo = zonal::LoadPicture("demo.bmp");
  zonal::Picture area(400, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const zonal::TColor c = demo.pixel(x, y);
      area.setPixel(x, y, c == zonal::kInvalidColor ? zonal::kWhite : c);
    }
  }
  EXPECT_EQ(FirstDifference(window.SourcePicture(), area), "");

  const struct {
    Coder coder;
    int quality;
    Subsampling subsampling;
    const char* arguments;
    int chromaWidth;
    int chromaHeight;
  } cases[] = {
      {Coder::kJpeg, 75, Subsampling::k420, "--coder jpeg --quality 75 --subsampling 420", 200,
       200},
      {Coder::kJpeg, 30, Subsampling::k422, "--coder jpeg --quality 30 --subsampling 422", 200,
       400},
      {Coder::kLibjpeg, 90, Subsampling::k444, "--coder libjpeg --quality 90 --subsampling 444",
       400, 400},
      {Coder::kLibjpeg, 1, Subsampling::k420, "--coder libjpeg --quality 1 --subsampling 420", 200,
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    window.SetCoder(c.coder);
    window.SetQuality(c.quality);
    window.SetSubsampling(c.subsampling);
    const std::string report =
        RunZonalCli(std::string("--colour --report ") + c.arguments + " demo.bmp cli.png");
    RunZonalCli(std::string("--colour ") + c.arguments + " demo.bmp cli.jpg");
    EXPECT_EQ(FirstDifference(window.ResultPicture(), zonal::LoadPicture("cli.png")), "");
    const std::vector<char> file = ReadBytes("cli.jpg");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::vector<char>(window.File().begin(), window.File().end()), file);
    // Its figures: the row --report prints, and the text the window shows of it.
    const std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(zonal::ColourLine(window.Row()), lines[1] + "\n");
    const QString text = window.FiguresText();
    EXPECT_TRUE(text.contains(QStringLiteral("%1 bytes").arg(file.size()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PSNR %1 dB").arg(window.Row().psnr, 0, 'f', 2)));
    EXPECT_TRUE(text.contains(QStringLiteral("Y alone: %1 dB").arg(window.Row().psnrY, 0, 'f', 2)));
    // The planes at their coded size: Y the whole area, Cb and Cr halved as sampled.
    const PlaneView& planes = window.Planes();
    EXPECT_EQ(planes.Plane(0).size(), QSize(400, 400));
    EXPECT_EQ(planes.Plane(1).size(), QSize(c.chromaWidth, c.chromaHeight));
    EXPECT_EQ(planes.Plane(2).size(), QSize(c.chromaWidth, c.chromaHeight));
    EXPECT_EQ(planes.Caption(1),
              QStringLiteral("Cb: %1 × %2").arg(c.chromaWidth).arg(c.chromaHeight));
    EXPECT_TRUE(window.Note().isEmpty());  // demo.bmp is in colour
  }
}

TEST_F(ColourWindowTest, AltKeysReachEveryChoice) {
  ColourWindow& window = Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Q, Qt::AltModifier);
  auto* quality = qobject_cast<QSpinBox*>(QApplication::focusWidget());
  ASSERT_NE(quality, nullptr);
  QTest::keyClick(quality, Qt::Key_Down);
  EXPECT_EQ(window.Quality(), 74);

  QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
  auto* sampling = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(sampling, nullptr);
  QTest::keyClick(sampling, Qt::Key_Home);
  EXPECT_EQ(window.Subsampling(), Subsampling::k444);
  QTest::keyClick(sampling, Qt::Key_Down);
  EXPECT_EQ(window.Subsampling(), Subsampling::k422);

  QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
  auto* coder = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(coder, nullptr);
  EXPECT_NE(coder, sampling);
  QTest::keyClick(coder, Qt::Key_End);
  EXPECT_EQ(window.Coder(), Coder::kLibjpeg);
  EXPECT_EQ(zonal::ColourLine(window.Row()).substr(0, 15), "libjpeg\t74\t422\t");
}

TEST_F(ColourWindowTest, ChartHoldsZonalClisRowsAndCtrlCCopiesThem) {
  ColourWindow& window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::string rd = RunZonalCli("--rd --colour demo.bmp");
  const std::vector<std::string> lines = Lines(rd);
  ASSERT_EQ(lines.size(), 601u);  // the header, then 2 coders × 3 samplings × 100 qualities

  // Each curve holds the coder's rows for its sampling: bits per pixel and PSNR as printed.
  for (const Coder coder : {Coder::kJpeg, Coder::kLibjpeg}) {
    window.SetCoder(coder);
    for (std::size_t s = 0; s < 3; ++s) {
      SCOPED_TRACE(std::string(zonal::CoderName(coder)) + " " +
                   std::string(zonal::SubsamplingName(zonal::kSubsamplings[s])));
      const QList<QPointF> points = window.Chart().Points(zonal::kSubsamplings[s]);
      ASSERT_EQ(points.size(), 100);
      const std::size_t first = 1 + (coder == Coder::kLibjpeg ? 300 : 0) + 100 * s;
      for (int q = 0; q < 100; q += 33) {
        std::istringstream row(lines[first + static_cast<std::size_t>(q)]);
        std::string name, parameter, sampling, bytes, bpp, mse, psnr;
        row >> name >> parameter >> sampling >> bytes >> bpp >> mse >> psnr;
        EXPECT_EQ(parameter, std::to_string(q + 1));
        EXPECT_EQ(Fixed(points[q].x()), bpp);
        EXPECT_EQ(Fixed(points[q].y()), psnr);
      }
    }
  }
  // The marked point is the window's row.
  window.SetQuality(40);
  EXPECT_EQ(window.Chart().Marked(), QPointF(window.Row().bitsPerPixel, window.Row().psnr));

  QApplication::clipboard()->setText(QStringLiteral("nothing yet"));
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), rd);
}

TEST_F(ColourWindowTest, SaveAsJpegWritesZonalClisFile) {
  new FileCommands(*extras_);  // where the window finds the picture's name
  ColourWindow& window = Open();
  std::vector<FileQuestion> questions;
  QString answer = QString::fromStdString((fs::current_path() / "saved.jpg").string());
  window.SetChooser([&](QWidget*, const FileQuestion& question) {
    questions.push_back(question);
    return answer;
  });
  std::vector<QString> boxes;
  Application->OnErrorBox = [&](const TErrorBox& box) { boxes.push_back(box.Text); };
  // The standard box again however the test ends.
  const std::unique_ptr<void, void (*)(void*)> restore(
      &boxes, [](void*) { Application->OnErrorBox = nullptr; });

  window.SetCoder(Coder::kLibjpeg);
  window.SetQuality(60);
  window.SetSubsampling(Subsampling::k422);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].save);
  EXPECT_EQ(questions[0].proposed, QStringLiteral("demo-libjpeg-q60-422.jpg"));
  EXPECT_EQ(questions[0].folder, QString::fromStdString(fs::current_path().string()));
  RunZonalCli("--coder libjpeg --colour --quality 60 --subsampling 422 demo.bmp cli.jpg");
  const std::vector<char> saved = ReadBytes("saved.jpg");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved, ReadBytes("cli.jpg"));
  for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("saved.jpg: %1 bytes").arg(saved.size())))
        << box->text().toStdString();
    box->close();
  }

  // Cancelled: nothing written. A folder that isn't there: the standard error box, no file.
  answer.clear();
  QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_FALSE(
      window.SaveJpeg(QString::fromStdString((fs::current_path() / "missing/x.jpg").string())));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(ColourWindowTest, GreyPictureIsCodedAsGreyPlanesWithANote) {
  ColourWindow& window = Open();
  zonal::Picture grey(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x)
      grey.setPixel(x, y, zonal::Grey(static_cast<std::uint8_t>(x ^ y)));
  }
  form_->Image1->View().setPicture(grey);
  extras_->NotifySourceChanged();
  EXPECT_TRUE(window.Note().contains(QStringLiteral("no colour")));
  for (const Subsampling s : zonal::kSubsamplings) {
    window.SetSubsampling(s);
    // Cb and Cr carry nothing: 128 at every sample, and the result is grey.
    for (int c = 1; c < 3; ++c) {
      const QImage& plane = window.Planes().Plane(c);
      for (int y = 0; y < plane.height(); ++y) {
        for (int x = 0; x < plane.width(); ++x) ASSERT_EQ(qGray(plane.pixel(x, y)), 128);
      }
    }
    const QImage& result = window.ResultPicture();
    for (int y = 0; y < result.height(); ++y) {
      for (int x = 0; x < result.width(); ++x) {
        const QRgb p = result.pixel(x, y);
        ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << ", " << y;
      }
    }
  }

  // Back to a picture in colour: the note goes.
  form_->Image1->View().setPicture(zonal::LoadPicture("demo.bmp"));
  extras_->NotifySourceChanged();
  EXPECT_TRUE(window.Note().isEmpty());
}

TEST_F(ColourWindowTest, FollowsNewPicturesButNotTheLuma) {
  ColourWindow& window = Open();
  const QImage before = window.ResultPicture();
  const std::vector<std::uint8_t> file = window.File();
  // The luma is for the grey passes: the Colour window reads red, green and blue all the same.
  extras_->SetLuma(true);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Colour"));
  EXPECT_EQ(window.File(), file);

  // No picture at all (a failed load): white, which every coder keeps exactly.
  form_->Image1->View() = zonal::PictureView(400, 400);
  extras_->NotifySourceChanged();
  EXPECT_NE(window.File(), file);
  EXPECT_TRUE(std::isinf(window.Row().psnr));
  EXPECT_EQ(window.ResultPicture().pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_FALSE(window.Note().isEmpty());  // white is grey too
}

}  // namespace
