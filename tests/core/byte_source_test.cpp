// Opening and reading input files: the messages for files that cannot be opened, pipes and
// devices read to their end, and a stream whose first bytes are refused read no further.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "io/bmp.h"
#include "io/byte_source.h"
#include "picture/error.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;
using testing::BmpBuilder;

using Bytes = std::vector<std::uint8_t>;

const std::vector<TColor> kFour = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255),
                                   kWhite};

Bytes AllOf(const ByteSource& source) {
  Bytes bytes(static_cast<std::size_t>(source.size()));
  EXPECT_EQ(source.readAt(0, reinterpret_cast<std::byte*>(bytes.data()), bytes.size()),
            bytes.size());
  return bytes;
}

// A pipe holding `bytes` with its writing end closed: a reader gets them, then the end.
struct FilledPipe {
  int fds[2] = {-1, -1};
  explicit FilledPipe(const Bytes& bytes) {
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
  }
  ~FilledPipe() { ::close(fds[0]); }
  int fd() const { return fds[0]; }
};

// A descriptor reading `bytes` from their start: an unnamed file in memory, so that it may hold
// more than a pipe's buffer.
int StreamOf(const Bytes& bytes) {
  const int fd = ::memfd_create("stream", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  return fd;
}

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zonal_byte_source_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dir_ = fs::canonical(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string CannotOpenText(const std::string& path) {
    try {
      LoadBmpFile(path);
    } catch (const ZonalError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kCannotOpen);
      return e.what();
    }
    return "(no error)";
  }

  fs::path dir_;
};

TEST_F(InputFileTest, MissingFile) {
  const std::string path = (dir_ / "demo.bmp").string();
  EXPECT_EQ(CannotOpenText(path), "Cannot open file \"" + path + "\". No such file or directory");
}

TEST_F(InputFileTest, DirectoryNamedDemoBmp) {
  fs::create_directory(dir_ / "demo.bmp");
  const std::string path = (dir_ / "demo.bmp").string();
  EXPECT_EQ(CannotOpenText(path), "Cannot open file \"" + path + "\". Is a directory");
}

TEST_F(InputFileTest, RelativeNameIsShownAsFullPath) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const std::string text = CannotOpenText("demo.bmp");
  fs::current_path(before);
  EXPECT_EQ(text,
            "Cannot open file \"" + (dir_ / "demo.bmp").string() + "\". No such file or directory");
}

// A pipe is read to its end and decoded from memory.
TEST_F(InputFileTest, PipeReadsAsItsBytes) {
  const Bytes bytes = BmpBuilder(2, 2, 8).palette(kFour).rows({{0, 1}, {2, 3}}).bytes();
  const FilledPipe pipe(bytes);
  const Picture p = LoadBmpFile("/proc/self/fd/" + std::to_string(pipe.fd()));
  EXPECT_EQ(p, DecodeBmp(std::span<const std::uint8_t>(bytes)));
}

TEST_F(InputFileTest, Devices) {
  EXPECT_EQ(LoadBmpFile("/dev/null"), Picture());
  // An endless device without "BM" is refused after its first bytes.
  EXPECT_THROW(LoadBmpFile("/dev/zero"), ZonalError);
}

// A named pipe: opening it never waits for a writer, and what a writer left in it is read to the
// end.
TEST_F(InputFileTest, NamedPipe) {
  const std::string path = (dir_ / "fifo.bmp").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(InputFile(path).source().size(), 0u) << "no writer: empty";

  // A reader held open keeps the pipe, and so the bytes, after the writer has gone.
  const int holder = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  const int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const Bytes bytes = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(writer);
  {
    const InputFile file(path, kBmpSignature);
    EXPECT_EQ(AllOf(file.source()), bytes);
  }
  ::close(holder);
}

TEST(ReadStream, StopsOnceTheSignatureIsRefused) {
  static int asked = 0;
  const SignatureCheck startsWithBm{2, [](std::span<const std::uint8_t> head) {
                                      ++asked;
                                      return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
                                    }};
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  // Endless zeros: without the check this would read kMaxStreamBytes.
  EXPECT_LT(ReadStream(zero, "/dev/zero", startsWithBm).size(), std::size_t{1} << 20);
  ::close(zero);
  EXPECT_EQ(asked, 1);

  // An accepted start reads on to the end (past the first read's 64 KiB), and a stream too short
  // to be checked is read whole.
  Bytes bmp(200000, 7);
  bmp[0] = 'B';
  bmp[1] = 'M';
  for (const Bytes& bytes : {bmp, Bytes{'B'}, Bytes{}}) {
    const int fd = StreamOf(bytes);
    asked = 0;
    EXPECT_EQ(ReadStream(fd, "stream", startsWithBm), bytes);
    EXPECT_EQ(asked, bytes.size() >= 2 ? 1 : 0);
    ::close(fd);
  }
}

}  // namespace
}  // namespace zonal
