// The fixture of zonal-cli's end-to-end tests: the program run in a scratch folder of its own as a
// user runs it, with its exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/bmp.h"
#include "io/bmp_write.h"
#include "png_reader.h"
#include "test_files.h"

namespace zonal {

using test::ReadBytes;
using test::WriteBytes;

inline const std::string kUsageLine =
    "Usage: zonal-cli [--transform T] [--select S] [--keep K | --zone N] [--whole] [--report]\n"
    "                 [--error FILE] INPUT [OUTPUT]\n";

struct RunResult {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct RunSettings {
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::string stdoutPath;  // where standard output goes; a capture file when empty
  std::string isa;         // ZONAL_ISA for the run; as this process has it when empty
  std::optional<std::string>
      threads;  // ZONAL_THREADS for the run; as this process has it when none
};

inline RunSettings AtLevel(const std::string& isa) {
  RunSettings settings;
  settings.isa = isa;
  return settings;
}

class CliTest : public test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    dir_ = std::filesystem::canonical(dir_);  // as the program's getcwd() sees it
  }

  // Runs zonal-cli in the scratch folder, so relative names resolve there.
  RunResult Run(const std::vector<std::string>& args, const RunSettings& settings = {}) {
    const std::string outPath =
        settings.stdoutPath.empty() ? Path("run.stdout") : settings.stdoutPath;
    const std::string errPath = Path("run.stderr");
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ZONAL_CLI_PATH));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      const rlimit limit = {settings.fileSizeLimit, settings.fileSizeLimit};
      if (::chdir(dir_.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      if (!settings.isa.empty() && ::setenv("ZONAL_ISA", settings.isa.c_str(), 1) != 0)
        ::_exit(126);
      if (settings.threads && ::setenv("ZONAL_THREADS", settings.threads->c_str(), 1) != 0)
        ::_exit(126);
      ::execv(ZONAL_CLI_PATH, argv.data());
      ::_exit(127);
    }
    RunResult result;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto text = [](const std::string& path) {
      const std::vector<std::uint8_t> bytes = ReadBytes(path);
      return std::string(bytes.begin(), bytes.end());
    };
    if (settings.stdoutPath.empty()) {
      result.out = text(outPath);
      std::filesystem::remove(outPath);  // only the capture file made here, never a device
    }
    result.err = text(errPath);
    std::filesystem::remove(errPath);
    return result;
  }

  // Runs zonal-cli in the scratch folder with standard input and standard output on pipes: `input`
  // is fed in while the output is read. With `terminal` set, standard output is that terminal
  // instead.
  RunResult RunPiped(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                     const std::string& terminal = "") {
    int in[2];
    int out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    const std::string errPath = Path("run.stderr");
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ZONAL_CLI_PATH));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      const int stdoutFd = terminal.empty() ? out[1] : ::open(terminal.c_str(), O_RDWR);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (stdoutFd < 0 || err < 0 || ::dup2(in[0], 0) < 0 || ::dup2(stdoutFd, 1) < 0 ||
          ::dup2(err, 2) < 0) {
        ::_exit(126);
      }
      for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execv(ZONAL_CLI_PATH, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The program may stop reading early (a refused stream): it must not stop this test.
    std::thread feeder([&] {
      ::signal(SIGPIPE, SIG_IGN);
      std::size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(in[1]);
    });
    RunResult result;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, got);
    ::close(out[0]);
    feeder.join();
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::vector<std::uint8_t> err = ReadBytes(errPath);
    result.err.assign(err.begin(), err.end());
    std::filesystem::remove(errPath);
    return result;
  }

  // A PNG file zonal-cli wrote: greyscale, 8 bits, and the picture it holds.
  Picture LoadGreyPng(const std::string& name) {
    const std::vector<std::uint8_t> bytes = ReadBytes(Path(name));
    // The IHDR chunk comes first: bit depth at byte 24, colour type at 25 (0 is greyscale).
    EXPECT_GT(bytes.size(), 25u);
    if (bytes.size() > 25) {
      EXPECT_EQ(bytes[24], 8) << name;
      EXPECT_EQ(bytes[25], 0) << name;
    }
    std::string error;
    const std::optional<testing::PngImage> png = testing::ReadPng(Path(name), &error);
    EXPECT_TRUE(png.has_value()) << name << ": " << error;
    if (!png) return Picture();
    Picture picture(png->width, png->height);
    for (int y = 0; y < png->height; ++y) {
      for (int x = 0; x < png->width; ++x) {
        const auto& p = png->at(x, y);
        picture.setPixel(x, y,
                         MakeColor(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                   static_cast<std::uint8_t>(p[2])));
      }
    }
    return picture;
  }

  std::string Save(const std::string& name, const Picture& picture) {
    WriteBytes(Path(name), EncodeBmp24(picture));
    return name;
  }
  Picture Load(const std::string& name) { return DecodeBmp(ReadBytes(Path(name))); }

  // Runs a command that must succeed quietly.
  void RunOk(const std::vector<std::string>& args) {
    const RunResult run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "");
  }
};

}  // namespace zonal
