/*
 * Gives decoders random access to bytes, from memory, a regular file or a pipe. InputFile opens
 * the path and picks the source: a regular file gets a FileSource that reads on demand, while a
 * pipe or device is drained by ReadStream and viewed through a MemorySource. InputFile owns the
 * descriptor and the buffer; the sources only borrow them, so neither may be used after it is
 * gone.
 */
#include "io/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "picture/error.h"
#include "picture/picture.h"

namespace zonal {

const std::size_t kMaxStreamBytes =
    static_cast<std::size_t>(kMaxPixels) * 4 + std::size_t{64} * 1024;

std::size_t MemorySource::readAt(std::uint64_t offset, std::byte* out, std::size_t count) const {
  // Also keeps the subtraction below from wrapping round when the offset lies past the end.
  if (offset >= bytes_.size()) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
  std::memcpy(out, bytes_.data() + offset, n);
  return n;
}

namespace {

// A regular file read with pread; nothing of it is held beyond what the decoder asks for.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size, std::string path)
      : fd_(fd), size_(size), path_(std::move(path)) {}
  std::uint64_t size() const override { return size_; }
  std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const override {
    if (offset >= size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::size_t done = 0;
    // pread may return less than asked, so the loop goes on until `count` bytes are in or the file
    // ends.
    while (done < count) {
      const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw CannotOpenError(path_, errno);
      }
      if (n == 0) break;  // the file shrank under us: treat as its end
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::string path_;
};

}  // namespace

std::vector<std::uint8_t> ReadStream(int fd, const std::string& name, SignatureCheck check) {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  bool checked = check.accepts == nullptr;
  while (used < kMaxStreamBytes) {
    // Keeps at least 64 KiB free by doubling (64, 128, 256 KiB …) up to the cap. As `used` is
    // below the cap here, read is never asked for zero bytes, whose result would look like the
    // end.
    if (bytes.size() - used < 64 * 1024) {
      bytes.resize(std::min(kMaxStreamBytes, std::max<std::size_t>(bytes.size() * 2, 64 * 1024)));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CannotOpenError(name, errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    // A pipe may deliver a few bytes at a time, so the check waits for enough of them and then
    // runs once. A refusal is no error here: the bytes read so far are returned.
    if (!checked && used >= check.bytes) {
      checked = true;
      if (!check.accepts(std::span<const std::uint8_t>(bytes.data(), used))) break;
    }
  }
  bytes.resize(used);
  return bytes;
}

InputFile::InputFile(std::string path, SignatureCheck check) : path_(std::move(path)) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever; reads then block
  // as usual.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw CannotOpenError(path_, errno);
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  try {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      throw CannotOpenError(path_, errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) < 0) throw CannotOpenError(path_, errno);
    if (S_ISDIR(info.st_mode)) throw CannotOpenError(path_, EISDIR);
    if (S_ISREG(info.st_mode)) {
      source_ = std::make_unique<FileSource>(fd_, static_cast<std::uint64_t>(info.st_size), path_);
    } else {
      bytes_ = ReadStream(fd_, path_, check);
      // The source views `bytes_`, which must be filled first and not resized afterwards.
      source_ = std::make_unique<MemorySource>(bytes_);
    }
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zonal
