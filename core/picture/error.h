// The one error type of the core. Its text is the message a user sees; its kind keeps apart
// causes that share a message (a malformed file and an unsupported one both read "Bitmap image
// is not valid").
#pragma once

#include <stdexcept>
#include <string>

namespace zonal {

enum class ErrorKind {
  kCannotOpen,   // the file could not be opened or read at all
  kMalformed,    // the file breaks the format's rules
  kUnsupported,  // the file is well formed but uses something this program does not read
  kStreamRead,   // the file ends inside a header or the colour table
  kSystem,       // the picture is larger than the program will hold
};

class ZonalError : public std::runtime_error {
 public:
  ZonalError(ErrorKind kind, const std::string& message, int code = 0)
      : std::runtime_error(message), kind_(kind), code_(code) {}
  ErrorKind kind() const { return kind_; }
  // The system's error number where one applies (errno for kCannotOpen and kSystem), else 0.
  int code() const { return code_; }

 private:
  ErrorKind kind_;
  int code_;
};

inline constexpr const char kNotValidMessage[] = "Bitmap image is not valid";
inline constexpr const char kStreamReadMessage[] = "Stream read error";

// The system's text for an errno value, without a trailing period or blanks.
std::string SystemErrorText(int code);

// "Cannot open file "<full path>". <system text>"; a relative path is expanded against the
// current directory.
ZonalError CannotOpenError(const std::string& path, int code);
ZonalError MalformedError();
ZonalError UnsupportedError();
ZonalError StreamReadError();
// "System Error.  Code: <code>." + line break + the system's text; with code 0 the system gave no
// reason and the message is "Bitmap image is not valid".
ZonalError SystemError(int code);

}  // namespace zonal
