// Files that appear whole or not at all: written to a temporary file in the same folder, synced,
// and renamed into place only when complete. Until then an existing file of that name stays as it
// was, and a failure or a fatal signal removes the temporary file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/bmp_write.h"

namespace zonal {

// A file that could not be written. what() is `cannot write "FILE": <system's reason>`.
class WriteError : public std::runtime_error {
 public:
  WriteError(const std::string& path, int code);
  int code() const { return code_; }

 private:
  int code_;
};

// Makes the program remove every unpublished temporary file when SIGINT, SIGTERM, SIGHUP, SIGQUIT
// or SIGPIPE ends it, and turns a file that grows past the process's size limit into a write error
// (EFBIG) instead of a fatal SIGXFSZ. Call once, before the first OutputFile.
void InstallCleanupHandlers();

// Whether two output names lead to the same file: the same existing file (compared by identity,
// so a symbolic or hard link to it matches), or the same name in the same folder (the folder
// compared by identity, so "a.bmp", "./a.bmp" and "sub/../a.bmp" match). Names whose folder
// doesn't exist never match.
bool SameDestination(const std::string& a, const std::string& b);

class OutputFile : public ByteSink {
 public:
  // Creates the temporary file ".NAME.XXXXXX" beside `path` (beside the file a symbolic link
  // points to, when `path` is one). Fails early when `path` is a folder or an existing file that
  // may not be written. Throws WriteError.
  explicit OutputFile(std::string path);
  // Removes the temporary file unless it was published.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Buffered; throws WriteError.
  void write(std::span<const std::uint8_t> bytes) override;
  // Writes out the buffer, syncs the file to disk, gives it the permissions of the file it
  // replaces (or 0666 less the umask for a new one) and closes it. Throws WriteError.
  void finish();
  // Renames the finished file into place. Throws WriteError.
  void publish();

 private:
  void flush();

  std::string path_;       // as the user gave it, for messages
  std::string target_;     // where the file lands
  std::string directory_;  // the target's folder
  std::string temporary_;
  int fd_ = -1;
  int slot_ = -1;  // the cleanup handlers' entry for the temporary file
  mode_t mode_ = 0;
  bool published_ = false;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace zonal
