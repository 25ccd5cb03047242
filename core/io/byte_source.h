// Where a decoder's bytes come from: a buffer in memory, a regular file read on demand, or a pipe
// or device read into memory. Kept apart from the formats, so that every picture reader shares
// one way of opening, reading and refusing its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zonal {

// Random-access bytes to decode from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total length in bytes.
  virtual std::uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset` into `out`; returns how many were copied (fewer only
  // at the end of the data). Throws ZonalError when the underlying read fails.
  virtual std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const = 0;
};

// A source over bytes held elsewhere; the bytes must outlive it.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The most a pipe or device is read into memory: the largest picture this program holds at four
// bytes a pixel, plus room for headers and tables. No honest picture file of an allowed size is
// larger.
extern const std::size_t kMaxStreamBytes;

// Whether the first bytes of a stream may still begin a file of the expected kind. Reading a pipe
// stops as soon as they cannot: decoding the rest could not change the outcome. `head` holds at
// least `bytes` bytes when the function is asked.
struct SignatureCheck {
  std::size_t bytes = 0;
  bool (*accepts)(std::span<const std::uint8_t> head) = nullptr;
};

// Reads the descriptor `fd` to its end, up to kMaxStreamBytes; `name` is the path reported when a
// read fails. Stops early when `check` refuses the first bytes.
std::vector<std::uint8_t> ReadStream(int fd, const std::string& name, SignatureCheck check = {});

// An input file opened for decoding. A regular file is read with pread as the decoder asks, never
// held whole; a pipe or device is read into memory first (see ReadStream). The opening follows the
// path as given: a relative path resolves against the current directory.
class InputFile {
 public:
  // Throws CannotOpenError (with the full path) when the file cannot be opened, is a directory or
  // cannot be read.
  explicit InputFile(std::string path, SignatureCheck check = {});
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const ByteSource& source() const { return *source_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<std::uint8_t> bytes_;  // a pipe's or device's contents
  std::unique_ptr<ByteSource> source_;
};

}  // namespace zonal
