#include "picture/error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zonal {

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

namespace {

std::string FullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  cwd.resize(std::strlen(cwd.c_str()));
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}

}  // namespace

ZonalError CannotOpenError(const std::string& path, int code) {
  return ZonalError(ErrorKind::kCannotOpen,
                    "Cannot open file \"" + FullPath(path) + "\". " + SystemErrorText(code), code);
}

ZonalError MalformedError() {
  return ZonalError(ErrorKind::kMalformed, kNotValidMessage);
}

ZonalError UnsupportedError() {
  return ZonalError(ErrorKind::kUnsupported, kNotValidMessage);
}

ZonalError StreamReadError() {
  return ZonalError(ErrorKind::kStreamRead, kStreamReadMessage);
}

ZonalError SystemError(int code) {
  if (code == 0) return ZonalError(ErrorKind::kSystem, kNotValidMessage);
#if defined(__EMSCRIPTEN__)
  // The browser build's C library numbers errors as WASI does and words them its own way. The
  // page shows the desktop's messages, so running out of memory reads as it does on Linux.
  if (code == ENOMEM) {
    return ZonalError(ErrorKind::kSystem, "System Error.  Code: 12.\nCannot allocate memory", code);
  }
#endif
  return ZonalError(ErrorKind::kSystem,
                    "System Error.  Code: " + std::to_string(code) + ".\n" + SystemErrorText(code),
                    code);
}

}  // namespace zonal
