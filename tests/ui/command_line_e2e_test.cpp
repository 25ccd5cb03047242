// `zonal --help`, `zonal --version` and unknown options, on the real program: what it prints on
// which stream and what it returns. --help and --version need no display; the others run on Qt's
// offscreen platform and must end without opening a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::Quoted;
using zonal::test::ReadText;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with `arguments` under `environment` (shell assignments), bounded in time so
// that a window opened by mistake fails the test instead of hanging it.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& environment) {
  char pattern[] = "/tmp/zonal-command-line-XXXXXX";
  EXPECT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  std::string command = "cd " + Quoted(root.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                        environment + " timeout -k 5 20 " + Quoted(ZONAL_PROGRAM);
  for (const std::string& argument : arguments) command += ' ' + Quoted(argument);
  command += " >out 2>err";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(root / "out");
  run.err = ReadText(root / "err");
  fs::remove_all(root);
  return run;
}

class AnswerTest : public testing::TestWithParam<std::vector<std::string>> {};

// Help: the usage, Qt's options, the shortcuts and the manual, on standard output with 0, and
// no display is needed (QT_QPA_PLATFORM unset, DISPLAY unset: a window could not even start).
TEST_P(AnswerTest, HelpGoesToStandardOutputWithoutADisplay) {
  const ProgramRun run = RunProgram(GetParam(), "-u QT_QPA_PLATFORM");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Usage: zonal [QT-OPTION]... [FILE]\n", 0), 0u) << run.out;
  for (const char* part : {"-- FILE", "--version", "-platform NAME", "-style NAME", "Ctrl+O",
                           "Ctrl+I", "Ctrl+R", "Ctrl+T", "Ctrl+K", "man zonal"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, AnswerTest,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"-style", "fusion", "--help"},
                                         std::vector<std::string>{"picture.png", "--help"}));

TEST(CommandLineEndToEnd, VersionGoesToStandardOutputWithoutADisplay) {
  const ProgramRun run = RunProgram({"--version"}, "-u QT_QPA_PLATFORM");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "zonal " ZONAL_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

// An option neither the program nor Qt knows: named on standard error with the usage, status 2,
// and no window (the run would otherwise last until the timeout). Qt's own options are taken.
TEST(CommandLineEndToEnd, UnknownOptionIsAUsageError) {
  const std::string usage =
      "Usage: zonal [QT-OPTION]... [FILE]\n"
      "       zonal [QT-OPTION]... -- FILE\n"
      "       zonal --help | --version\n";
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-style", "fusion", "-odd-name.png"}, "-odd-name.png"},
      {{"-platform", "offscreen", "x.png", "-v"}, "-v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramRun run = RunProgram(c.arguments, "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Qt may warn on its own lines before ours (a missing XDG_RUNTIME_DIR); ours end the stream.
    const std::string ours = "zonal: unknown option '" + c.named + "'\n" + usage;
    ASSERT_GE(run.err.size(), ours.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - ours.size()), ours) << run.err;
  }
}

}  // namespace
