// Helpers of the end-to-end tests, which drive the real program through shell scripts under a
// virtual X server.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace zonal::test {

// Whether `tool` is a command the shell finds.
inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The first of `tools` the shell does not find, or "" when it finds them all. The tests fail on a
// missing tool rather than skip: scripts/deps installs every one.
inline std::string MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools) {
    if (!OnPath(tool)) return tool;
  }
  return "";
}

// `text` as one single-quoted shell word.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The whole of a file, byte for byte ("" when it cannot be read).
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of a driver script (ui/tools/drive_*.sh) in a scratch folder of its own,
// /tmp/zonal-NAME-XXXXXX: work/ holds a copy of the picture the program opens, out/ what the
// driver writes (its log in out/log). The folder goes when the run does, passed or not.
class DriverRun {
 public:
  DriverRun(const std::string& name, const std::filesystem::path& picture) {
    std::string pattern = "/tmp/zonal-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    std::filesystem::create_directories(work());
    std::filesystem::create_directories(out());
    std::filesystem::copy_file(picture, work() / picture.filename());
  }
  ~DriverRun() {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  DriverRun(const DriverRun&) = delete;
  DriverRun& operator=(const DriverRun&) = delete;

  // Whether the folder was made.
  bool ready() const { return !root_.empty(); }
  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path out() const { return root_ / "out"; }

  // Runs `driver` on `program` under a virtual X server with one screen of `screen` pixels
  // ("1920x1080"), given the work and out folders and then `arguments` (shell words), for at
  // most 150 s; the shell's status, 0 when the driver succeeded.
  int Run(const std::string& driver, const std::string& program, const std::string& screen,
          const std::string& arguments = "") const {
    const std::string command = "timeout -k 10 150 xvfb-run -a -s '-screen 0 " + screen + "x24' " +
                                Quoted(driver) + " " + Quoted(program) + " " +
                                Quoted(work().string()) + " " + Quoted(out().string()) + " " +
                                arguments + " >" + Quoted((out() / "log").string()) + " 2>&1";
    return std::system(command.c_str());
  }
  // What the driver printed.
  std::string Log() const { return ReadText(out() / "log"); }

 private:
  std::filesystem::path root_;
};

}  // namespace zonal::test
