// The command line of zonal-cli: what it asks for, read by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace zonal::cli {

inline constexpr std::int32_t kDefaultZone = 14;

struct Options {
  bool help = false;
  bool version = false;
  bool sweep = false;
  bool whole = false;
  bool report = false;
  std::int32_t zone = kDefaultZone;
  std::string input;
  std::optional<std::string> output;
  std::optional<std::string> errorPicture;
};

// A command line that doesn't make sense; what() says why, in a few words.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name. Options may come before or after INPUT and
// OUTPUT; "--" ends the options. Values go as "--zone N" or "--zone=N". --help and --version win
// over anything after them. Throws UsageError.
Options ParseArguments(std::span<const char* const> args);

// The three usage lines, each ending in a line break.
extern const char kUsage[];
// What --help prints.
extern const char kHelp[];

}  // namespace zonal::cli
