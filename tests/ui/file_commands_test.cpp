// The window's file commands: the picture named on the command line, dropped files, Open, Save
// Result and Save Error Picture through the context menu and its shortcuts. The file dialog is
// replaced by an answer the test gives; each test runs in a temporary folder of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Unit1.h"
#include "file_commands.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "io/bmp.h"
#include "io/bmp_write.h"
#include "picture/color.h"
#include "picture/picture.h"
#include "startup_picture.h"
#include "test_support.h"
#include "view/view.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;

// Colours whose red, green and blue differ, with smooth shapes so that passes differ by zone.
zonal::Picture Pattern(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(0, 40);
  zonal::Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int red = (x * 3 + y * 5 + static_cast<int>(seed) * 17) % 200 + noise(rng);
      picture.setPixel(x, y, zonal::MakeColor(static_cast<std::uint8_t>(red), 90, 200));
    }
  }
  return picture;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

zonal::Picture FromImage(const QImage& image) {
  zonal::Picture picture(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      picture.setPixel(
          x, y,
          zonal::MakeColor(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                           static_cast<std::uint8_t>(qBlue(p))));
    }
  }
  return picture;
}

zonal::Picture PassResult(const zonal::Picture& source, int n) {
  zonal::Picture result(400, 400);
  zonal::test::NoProgress progress;
  zonal::RunPass(source, result, n, progress);
  return result;
}

// The error picture as zonal-cli --error makes it: from the rows of the 400 × 400 pass.
zonal::Picture CliErrorPicture(const zonal::Picture& source, int n) {
  struct Rows : zonal::PassRowSink {
    zonal::Picture picture{400, 400};
    void row(int y, std::span<const std::uint8_t> result,
             std::span<const std::uint8_t> sourceRow) override {
      for (std::size_t x = 0; x < result.size(); ++x) {
        picture.setPixel(static_cast<int>(x), y,
                         zonal::Grey(zonal::ErrorLevel(result[x], sourceRow[x])));
      }
    }
  } rows;
  zonal::test::NoProgress progress;
  zonal::RunAreaPass(source, n, rows, progress);
  return rows.picture;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = fs::current_path();
    fs::current_path(folder_.path().toStdString());
    cwd_ = QString::fromStdString(fs::current_path().string());
    Application->OnErrorBox = [this](const TErrorBox& box) { boxes_.push_back(box.Text); };
    demo_ = Pattern(420, 410, 1);
    WriteFile("demo.bmp", zonal::EncodeBmp24(demo_));
  }
  void TearDown() override {
    window_.reset();
    Application->OnErrorBox = nullptr;
    SetStartupPictureName(zonal::kDemoFileName);
    fs::current_path(previous_);
  }

  // Builds the window as the program does, with its extras and file commands; the file dialog
  // answers with `answer_` and records what it was asked.
  TForm1& Create() {
    window_ = std::make_unique<TForm1>();
    window_->AfterConstruction();
    extras_ = new WindowExtras(*window_);
    commands_ = new FileCommands(*extras_);
    commands_->SetChooser([this](QWidget*, const FileQuestion& question) {
      questions_.push_back(question);
      return answer_;
    });
    return *window_;
  }
  void ShowActive() {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // A drag of `urls` entering the window, then dropped; returns whether the window took it.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    QCoreApplication::processEvents();  // the drop is loaded once it is over
    return drop.isAccepted();
  }
  static QUrl Local(const std::string& name) {
    return QUrl::fromLocalFile(QString::fromStdString(fs::absolute(name).string()));
  }

  void Process(int n) {
    window_->TrackBar1->SetPosition(n);
    QTest::mouseClick(window_->Button1, Qt::LeftButton);
  }

  QTemporaryDir folder_;
  fs::path previous_;
  QString cwd_;
  zonal::Picture demo_;
  std::unique_ptr<TForm1> window_;
  WindowExtras* extras_ = nullptr;
  FileCommands* commands_ = nullptr;
  QString answer_;
  std::vector<FileQuestion> questions_;
  std::vector<QString> boxes_;
};

const zonal::Picture kWhite400(400, 400, zonal::kWhite);

// `zonal FILE` loads FILE instead of demo.bmp, with demo.bmp's error boxes and blank views when it
// fails.
TEST_F(FileCommandsTest, StartsOnTheFileNamedOnTheCommandLine) {
  fs::create_directory("my pictures");
  const zonal::Picture photo = Pattern(300, 200, 2);
  WriteFile("my pictures/photo.DIB", zonal::EncodeBmp24(photo));

  TakeStartupPicture({});
  EXPECT_EQ(StartupPictureName(), "demo.bmp");
  TakeStartupPicture({"my pictures/photo.DIB"});
  EXPECT_EQ(StartupPictureName(), "my pictures/photo.DIB");
  TForm1& w = Create();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(*w.Image1->View().picture(), photo);
  EXPECT_EQ(*w.Image2->View().picture(), kWhite400);

  // The open dialog starts in that picture's folder.
  answer_.clear();
  commands_->OpenAction()->trigger();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].folder, cwd_ + "/my pictures");

  const struct {
    const char* name;
    QString box;
  } failures[] = {
      {"missing.png", "Cannot open file \"" + cwd_ + "/missing.png\". No such file or directory."},
      {"notes.txt", "Unsupported picture type \".txt\": use .bmp, .png or .jpg."},
      {"demo", "Unsupported picture type \"\": use .bmp, .png or .jpg."},  // no extension
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    WriteFile("notes.txt", {'h', 'i'});
    WriteFile("demo", zonal::EncodeBmp24(photo));
    boxes_.clear();
    TakeStartupPicture({f.name, "ignored.bmp"});
    TForm1& failed = Create();
    EXPECT_EQ(boxes_, std::vector<QString>{f.box});
    EXPECT_FALSE(failed.Image1->View().hasPicture());
    EXPECT_FALSE(failed.Image2->View().hasPicture());
  }
}

// Needs the PNG reader.
TEST_F(FileCommandsTest, StartsOnAPngFile) {
  QImage image(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 6, y * 11, 255 - x));
  }
  ASSERT_TRUE(image.save("photo.png", "PNG"));
  SetStartupPictureName("photo.png");
  TForm1& w = Create();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();
  ASSERT_TRUE(w.Image1->View().hasPicture());
  EXPECT_EQ(*w.Image1->View().picture(), FromImage(image));
}

// A dropped file replaces the source picture; the result goes back to white, while the slider and
// the bar stay where they were. Of several files the first is taken.
TEST_F(FileCommandsTest, DropLoadsTheFirstFileAndWhitensTheResult) {
  const zonal::Picture first = Pattern(64, 48, 3);
  WriteFile("first.bmp", zonal::EncodeBmp24(first));
  WriteFile("second.bmp", zonal::EncodeBmp24(Pattern(50, 50, 4)));
  TForm1& w = Create();
  QSignalSpy changed(extras_, &WindowExtras::SourceChanged);
  Process(3);
  ASSERT_EQ(*w.Image2->View().picture(), PassResult(demo_, 3));
  EXPECT_TRUE(commands_->SaveErrorAction()->isEnabled());

  EXPECT_TRUE(Drop({Local("first.bmp"), Local("second.bmp")}));
  EXPECT_EQ(*w.Image1->View().picture(), first);
  EXPECT_EQ(*w.Image2->View().picture(), kWhite400);
  EXPECT_EQ(w.TrackBar1->Position(), 3);
  EXPECT_EQ(w.Label1->Caption(), QStringLiteral("3"));
  EXPECT_EQ(w.ProgressBar1->Position(), 800);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(commands_->SaveErrorAction()->isEnabled());  // no pass over this picture yet
  EXPECT_TRUE(boxes_.empty());

  // The next pass works on the dropped picture.
  Process(5);
  EXPECT_EQ(*w.Image2->View().picture(), PassResult(first, 5));

  // Only local files are taken.
  EXPECT_FALSE(Drop({QUrl("https://example.org/picture.png")}));
  EXPECT_FALSE(Drop({}));
  EXPECT_EQ(changed.count(), 1);
}

// A file that can't be loaded shows the standard box; both views keep what they held.
TEST_F(FileCommandsTest, FailedDropKeepsBothViews) {
  const std::vector<std::uint8_t> demoBytes = zonal::EncodeBmp24(demo_);
  WriteFile("cut.bmp", {demoBytes.begin(), demoBytes.begin() + 30});
  WriteFile("notes.txt", {'h', 'i'});
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.resize(100, 0);
  WriteFile("png-named.bmp", png);
  TForm1& w = Create();
  QSignalSpy changed(extras_, &WindowExtras::SourceChanged);
  Process(4);
  const zonal::Picture result = *w.Image2->View().picture();

  const struct {
    const char* name;
    QString box;
  } cases[] = {
      {"cut.bmp", "Stream read error."},  // ends inside its info header
      {"png-named.bmp", "Bitmap image is not valid."},
      {"notes.txt", "Unsupported picture type \".txt\": use .bmp, .png or .jpg."},
      {"gone.bmp", "Cannot open file \"" + cwd_ + "/gone.bmp\". No such file or directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    EXPECT_TRUE(Drop({Local(c.name)}));
    EXPECT_EQ(boxes_, std::vector<QString>{c.box});
    EXPECT_EQ(*w.Image1->View().picture(), demo_);
    EXPECT_EQ(*w.Image2->View().picture(), result);
  }
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(commands_->SaveErrorAction()->isEnabled());
}

TEST_F(FileCommandsTest, OpenLoadsTheChosenPicture) {
  fs::create_directory("sub");
  const zonal::Picture other = Pattern(410, 30, 5);
  WriteFile("sub/other.bmp", zonal::EncodeBmp24(other));
  TForm1& w = Create();
  QSignalSpy changed(extras_, &WindowExtras::SourceChanged);

  answer_.clear();  // cancelled: nothing changes
  commands_->OpenAction()->trigger();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(questions_[0].save);
  EXPECT_EQ(questions_[0].folder, cwd_);
  for (const char* pattern : {"*.bmp", "*.dib", "*.png", "*.jpg", "*.jpeg", "*.jpe", "*.jfif",
                              "*.BMP", "*.PNG", "*.JPG", "*.JFIF"}) {
    EXPECT_TRUE(questions_[0].filters.front().contains(pattern)) << pattern;
  }
  EXPECT_EQ(*w.Image1->View().picture(), demo_);
  EXPECT_EQ(changed.count(), 0);

  answer_ = cwd_ + "/sub/other.bmp";
  commands_->OpenAction()->trigger();
  EXPECT_EQ(*w.Image1->View().picture(), other);
  EXPECT_EQ(*w.Image2->View().picture(), kWhite400);
  EXPECT_EQ(changed.count(), 1);

  // The next Open starts where that picture was.
  answer_.clear();
  commands_->OpenAction()->trigger();
  ASSERT_EQ(questions_.size(), 3u);
  EXPECT_EQ(questions_[2].folder, cwd_ + "/sub");
  EXPECT_TRUE(boxes_.empty());
}

// The result view as a BMP or a PNG, by the name's extension, written whole or not at all.
TEST_F(FileCommandsTest, SaveResultWritesTheResultViewByExtension) {
  Create();
  answer_ = cwd_ + "/white.bmp";
  commands_->SaveResultAction()->trigger();  // before any pass: the white view
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(questions_[0].save);
  EXPECT_EQ(questions_[0].proposed, QStringLiteral("demo-result.png"));
  EXPECT_EQ(questions_[0].folder, cwd_);
  EXPECT_EQ(questions_[0].filters.front(), QStringLiteral("PNG picture (*.png)"));
  EXPECT_EQ(ReadFile("white.bmp"), zonal::EncodeBmp24(kWhite400));

  Process(5);
  const zonal::Picture expected = PassResult(demo_, 5);
  answer_ = cwd_ + "/result.BMP";
  commands_->SaveResultAction()->trigger();
  EXPECT_EQ(questions_.back().proposed, QStringLiteral("demo-5.png"));
  EXPECT_EQ(ReadFile("result.BMP"), zonal::EncodeBmp24(expected));

  answer_ = cwd_ + "/result.png";
  commands_->SaveResultAction()->trigger();
  QImage png("result.png", "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_TRUE(png.isGrayscale());
  EXPECT_EQ(FromImage(png), expected);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();

  // Refused: a type that is not written, a folder that does not exist. The old file stays.
  WriteFile("old.jpg", {1, 2, 3});
  const struct {
    QString answer;
    QString box;
  } failures[] = {
      {cwd_ + "/old.jpg",
       "Cannot save \"" + cwd_ + "/old.jpg\": name the file .png, .bmp or .dib."},
      {cwd_ + "/none/result.png",
       "Cannot write \"" + cwd_ + "/none/result.png\": No such file or directory."},
  };
  for (const auto& f : failures) {
    boxes_.clear();
    answer_ = f.answer;
    commands_->SaveResultAction()->trigger();
    EXPECT_EQ(boxes_, std::vector<QString>{f.box});
  }
  EXPECT_EQ(ReadFile("old.jpg"), (std::vector<std::uint8_t>{1, 2, 3}));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
  }
}

// The error picture is the one zonal-cli --error writes for the same picture and N, and is offered
// only once a pass has run over the picture shown.
TEST_F(FileCommandsTest, SaveErrorPictureAfterAPassOnly) {
  const zonal::Picture narrow = Pattern(250, 410, 6);  // white stands in beyond column 250
  WriteFile("narrow.bmp", zonal::EncodeBmp24(narrow));
  TForm1& w = Create();
  EXPECT_FALSE(commands_->SaveErrorAction()->isEnabled());
  commands_->SaveErrorAction()->trigger();
  EXPECT_TRUE(questions_.empty());

  ASSERT_TRUE(commands_->LoadPicture("narrow.bmp"));
  Process(2);
  ASSERT_TRUE(commands_->SaveErrorAction()->isEnabled());
  w.TrackBar1->SetPosition(9);  // moved since: the picture is still that of the pass at 2
  answer_ = cwd_ + "/error.bmp";
  commands_->SaveErrorAction()->trigger();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].proposed, QStringLiteral("narrow-2-error.png"));
  const zonal::Picture expected = CliErrorPicture(narrow, 2);
  EXPECT_EQ(zonal::DecodeBmp(ReadFile("error.bmp")), expected);

  answer_ = cwd_ + "/error.png";
  commands_->SaveErrorAction()->trigger();
  QImage png("error.png", "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(FromImage(png), expected);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();

  // A new picture: no pass over it yet.
  ASSERT_TRUE(commands_->LoadPicture("demo.bmp"));
  EXPECT_FALSE(commands_->SaveErrorAction()->isEnabled());
}

// The entries' shortcuts work while the slider has the focus, and the slider keeps its keys; focus
// and tab order are those of the window alone.
TEST_F(FileCommandsTest, ShortcutsWorkAnywhereAndLeaveTheSliderItsKeys) {
  TForm1& w = Create();
  ShowActive();
  std::vector<QString> entries;
  for (const QAction* action : extras_->Menu().actions()) {
    entries.push_back(action->text() + " " + action->shortcut().toString());
  }
  EXPECT_EQ(entries,
            (std::vector<QString>{"Open Picture… Ctrl+O", "Save Result As… Ctrl+S",
                                  "Save Error Picture As… Ctrl+Shift+S", "Save as JPEG… Ctrl+J"}));

  EXPECT_EQ(QApplication::focusWidget(), w.Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w.TrackBar1);
  QTest::keyClick(w.TrackBar1, Qt::Key_Left);
  EXPECT_EQ(w.TrackBar1->Position(), 13);

  answer_.clear();
  QTest::keyClick(w.TrackBar1, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(questions_.back().save);
  QTest::keyClick(w.TrackBar1, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_.back().caption, QStringLiteral("Save Result As"));
  QTest::keyClick(w.TrackBar1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(questions_.size(), 2u);  // no pass yet

  QTest::keyClick(w.Button1, Qt::Key_Space);  // a pass from the keyboard counts too
  QTest::keyClick(w.TrackBar1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(questions_.size(), 3u);
  EXPECT_EQ(questions_.back().caption, QStringLiteral("Save Error Picture As"));
  EXPECT_EQ(questions_.back().proposed, QStringLiteral("demo-13-error.png"));

  w.TrackBar1->setFocus();
  QTest::keyClick(w.TrackBar1, Qt::Key_Right);
  EXPECT_EQ(w.TrackBar1->Position(), 14);
  QTest::keyClick(w.TrackBar1, Qt::Key_Home);
  EXPECT_EQ(w.TrackBar1->Position(), 1);
  EXPECT_EQ(QApplication::focusWidget(), w.TrackBar1);
  QTest::keyClick(w.TrackBar1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.Button1);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
