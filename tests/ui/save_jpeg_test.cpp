// "Save as JPEG…": the quality asked for, the name proposed, and the file: the very bytes zonal-cli
// writes for that zone and quality; a file that can't be written shows the standard error box.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "file_commands.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::ReadBytes;

class SaveJpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter());
    Application->OnErrorBox = [this](const TErrorBox& box) { boxes_.push_back(box.Text); };
    window_ = std::make_unique<TForm1>();
    window_->AfterConstruction();
    auto* extras = new WindowExtras(*window_);
    commands_ = new FileCommands(*extras);
    commands_->SetChooser([this](QWidget*, const FileQuestion& question) {
      questions_.push_back(question);
      return answer_;
    });
    commands_->SetQualityChooser([this](QWidget*) { return quality_; });
  }
  void TearDown() override {
    window_.reset();
    Application->OnErrorBox = nullptr;
    folder_.Leave();
  }

  zonal::test::DemoFolder folder_;
  std::unique_ptr<TForm1> window_;
  FileCommands* commands_ = nullptr;
  std::optional<int> quality_;
  QString answer_;
  std::vector<FileQuestion> questions_;
  std::vector<QString> boxes_;
};

TEST_F(SaveJpegTest, WritesZonalClisBytesForTheSlidersZoneAndTheQualityAskedFor) {
  const QString cwd = QString::fromStdString(fs::current_path().string());
  const struct {
    int n;
    int quality;
  } cases[] = {{3, 75}, {14, 20}, {1, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " q" + std::to_string(c.quality));
    window_->TrackBar1->SetPosition(c.n);
    quality_ = c.quality;
    answer_ = cwd + "/saved.jpg";
    questions_.clear();
    commands_->SaveJpegAction()->trigger();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(questions_[0].save);
    EXPECT_EQ(questions_[0].proposed, QStringLiteral("demo-%1-q%2.jpg").arg(c.n).arg(c.quality));
    zonal::test::RunZonalCli("--coder jpeg --quality " + std::to_string(c.quality) + " --zone " +
                             std::to_string(c.n) + " demo.bmp cli.jpg");
    const std::vector<char> saved = ReadBytes("saved.jpg");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, ReadBytes("cli.jpg"));
    // What it tells: the size and the bits per pixel over the 400 × 400 area.
    const std::optional<QString> told = commands_->SaveJpeg(answer_, c.quality);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->contains(QStringLiteral("%1 bytes").arg(saved.size())));
    EXPECT_TRUE(told->contains(
        QStringLiteral("%1 bits per pixel").arg(8.0 * saved.size() / 160000.0, 0, 'f', 3)));
    for (QMessageBox* box : window_->findChildren<QMessageBox*>()) box->close();
  }
  EXPECT_TRUE(boxes_.empty());

  // Cancelled quality: nothing asked or written.
  quality_.reset();
  questions_.clear();
  commands_->SaveJpegAction()->trigger();
  EXPECT_TRUE(questions_.empty());
}

// A write that fails leaves what was there: an existing file keeps its bytes, no temporary file is
// left behind, and the standard error box says what went wrong.
TEST_F(SaveJpegTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  const QString cwd = QString::fromStdString(fs::current_path().string());
  window_->TrackBar1->SetPosition(5);
  const std::vector<char> old = {'o', 'l', 'd'};
  std::ofstream("old.jpg", std::ios::binary).write(old.data(), std::streamsize(old.size()));
  fs::create_directory("folder.jpg");  // a folder with a JPEG file's name
  const struct {
    QString path;
    rlim_t sizeLimit;  // the largest file this process may write: the disk fills up
    QString box;
  } failures[] = {
      {cwd + "/missing/x.jpg", RLIM_INFINITY,
       "Cannot write \"" + cwd + "/missing/x.jpg\": No such file or directory."},
      {cwd + "/folder.jpg", RLIM_INFINITY,
       "Cannot write \"" + cwd + "/folder.jpg\": Is a directory."},
      {cwd + "/old.jpg", 200, "Cannot write \"" + cwd + "/old.jpg\": File too large."},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.path.toStdString());
    boxes_.clear();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = f.sizeLimit;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::optional<QString> told = commands_->SaveJpeg(f.path, 75);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(told.has_value());
    EXPECT_EQ(boxes_, std::vector<QString>{f.box});
  }
  EXPECT_EQ(ReadBytes("old.jpg"), old);
  EXPECT_TRUE(fs::is_empty("folder.jpg"));
  EXPECT_FALSE(fs::exists("missing"));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
  }
  // The same file is written once the disk has room.
  ASSERT_TRUE(commands_->SaveJpeg(cwd + "/old.jpg", 75).has_value());
  zonal::test::RunZonalCli("--coder jpeg --quality 75 --zone 5 demo.bmp cli.jpg");
  EXPECT_EQ(ReadBytes("old.jpg"), ReadBytes("cli.jpg"));
}

}  // namespace
