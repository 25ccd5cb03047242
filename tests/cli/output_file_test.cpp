// Files that appear whole or not at all: permissions, links, abandoned writes and fatal signals.
#include "io/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_files.h"

namespace zonal::cli {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Each test drives OutputFile through its order of calls: construct, write, finish, publish. Until
// publish, the data sits in a hidden entry of the test's folder and the destination keeps its old
// bytes; leaving the scope without publishing removes that entry. HiddenEntries and ReadBytes
// therefore serve as the two checks on the outcome. The signal test repeats the sequence in child
// processes, because the signals are meant to end them.
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew = {'n', 'e', 'w', ' ', 'f', 'i', 'l', 'e'};

class OutputFileTest : public test::ScratchFolder {};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
  // regular file compares as plain 0604.
  return info.st_mode & 07777;
}

TEST_F(OutputFileTest, ReplacesAFileKeepingItsPermissions) {
  const std::string path = Path("out.bmp");
  WriteBytes(path, kOld);
  // 0604 is not what a new file gets under a common umask, so finding it afterwards shows the mode
  // came from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  {
    OutputFile file(path);
    file.write(kNew);
    EXPECT_EQ(ReadBytes(path), kOld);  // nothing visible before publishing
    file.finish();
    file.publish();
  }
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_TRUE(HiddenEntries().empty());
}

TEST_F(OutputFileTest, NewFileTakesTheUmask) {
  // 0666 without the bits of 027 is 0640. The umask belongs to the whole process, so it is put
  // back before anything is checked.
  const mode_t previous = ::umask(027);
  {
    OutputFile file(Path("new.bmp"));
    file.write(kNew);
    file.finish();
    file.publish();
  }
  ::umask(previous);
  EXPECT_EQ(ModeOf(Path("new.bmp")), 0640u);
}

TEST_F(OutputFileTest, AbandonedFileLeavesTheOldOneAndNoTrace) {
  const std::string path = Path("out.bmp");
  WriteBytes(path, kOld);
  {
    OutputFile file(path);
    file.write(kNew);
    // Shows that the temporary file exists here, which gives the empty list at the end its
    // meaning.
    ASSERT_EQ(HiddenEntries().size(), 1u);
    file.finish();  // even complete, it is not published
  }
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_TRUE(HiddenEntries().empty());
}

TEST_F(OutputFileTest, WritesThroughASymbolicLink) {
  WriteBytes(Path("real.bmp"), kOld);
  // The target is relative, so it resolves against the link's folder and not the working
  // directory.
  ASSERT_EQ(::symlink("real.bmp", Path("link.bmp").c_str()), 0);
  {
    OutputFile file(Path("link.bmp"));
    file.write(kNew);
    file.finish();
    file.publish();
  }
  EXPECT_EQ(ReadBytes(Path("real.bmp")), kNew);
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and miss a link replaced by a regular
  // file.
  ASSERT_EQ(::lstat(Path("link.bmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(OutputFileTest, FolderOrMissingFolderIsRefusedAtOnce) {
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir_.string(), "cannot write \"" + dir_.string() + "\": Is a directory"},
      {Path("x/"), "cannot write \"" + Path("x/") + "\": Is a directory"},
      {Path("none/out.bmp"),
       "cannot write \"" + Path("none/out.bmp") + "\": No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      OutputFile file(c.path);
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const WriteError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(HiddenEntries().empty());
}

// A fatal signal in the middle of writing removes the temporary file and leaves the old one.
TEST_F(OutputFileTest, FatalSignalRemovesTheTemporaryFile) {
  const std::string path = Path("out.bmp");
  WriteBytes(path, kOld);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // Handlers and signal stay inside the child, so the test runner survives all four rounds.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallCleanupHandlers();
      OutputFile file(path);
      file.write(kNew);
      file.finish();  // the temporary file is complete; only the rename is missing
      ::kill(::getpid(), signal);
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die by the signal itself; a handler that cleaned up and then called exit
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(HiddenEntries().empty()) << "signal " << signal;
    EXPECT_EQ(ReadBytes(path), kOld);
  }
}

TEST_F(OutputFileTest, SameDestinationComparesFolders) {
  EXPECT_TRUE(SameDestination(Path("a.bmp"), dir_.string() + "/./a.bmp"));
  EXPECT_FALSE(SameDestination(Path("a.bmp"), Path("b.bmp")));
  // Identical paths still compare as different when their folder does not exist.
  EXPECT_FALSE(SameDestination(Path("none/a.bmp"), Path("none/a.bmp")));
}

}  // namespace
}  // namespace zonal::cli
