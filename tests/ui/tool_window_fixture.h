// What the tool windows' tests share: the main window built as the program builds it, with one
// tool window's menu entry installed, in a temporary folder holding demo.bmp; and what the real
// zonal-cli prints.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "window_extras.h"

namespace zonal::test {

// What the real zonal-cli prints to standard output given `arguments` (shell words), checking
// that it succeeds.
inline std::string RunZonalCli(const std::string& arguments) {
  const std::string command = std::string("'") + ZONAL_CLI_PATH + "' " + arguments;
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// A temporary folder holding a copy of demo.bmp, the working folder between Enter and Leave.
class DemoFolder {
 public:
  bool Enter() {
    if (!folder_.isValid()) return false;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    std::filesystem::copy_file(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp", "demo.bmp");
    return true;
  }
  void Leave() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }

 private:
  QTemporaryDir folder_;
  std::filesystem::path previous_;
};

// A file's bytes, none when it cannot be read.
inline std::vector<char> ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A main window with the tool window `Window`, which `install` hooks into its context menu as
// `entry`.
template <class Window>
class ToolWindowTest : public ::testing::Test {
 protected:
  ToolWindowTest(void (*install)(WindowExtras&), QString entry)
      : install_(install), entry_(std::move(entry)) {}

  void SetUp() override {
    ASSERT_TRUE(folder_.Enter());
    form_ = std::make_unique<TForm1>();
    form_->AfterConstruction();
    extras_ = new WindowExtras(*form_);
    install_(*extras_);
  }
  void TearDown() override {
    form_.reset();
    folder_.Leave();
  }

  QAction* MenuEntry() const {
    for (QAction* action : extras_->Menu().actions()) {
      if (action->text() == entry_) return action;
    }
    return nullptr;
  }
  Window* FindWindow() const {
    return form_->findChild<Window*>(QString(), Qt::FindDirectChildrenOnly);
  }
  // Opens the window through the menu entry.
  Window& Open() {
    MenuEntry()->trigger();
    Window* window = FindWindow();
    EXPECT_NE(window, nullptr);
    return *window;
  }

  DemoFolder folder_;
  std::unique_ptr<TForm1> form_;
  WindowExtras* extras_ = nullptr;  // owned by the form

 private:
  void (*install_)(WindowExtras&);
  QString entry_;
};

}  // namespace zonal::test
