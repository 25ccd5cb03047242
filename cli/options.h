// The command line of zonal-cli: what it asks for, read by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "coding/coders.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "colour/ycbcr.h"
#include "methods/methods.h"

namespace zonal::cli {

inline constexpr std::int32_t kDefaultZone = 14;

struct Options {
  bool help = false;
  bool version = false;
  bool sweep = false;
  bool whole = false;
  bool report = false;
  bool compare = false;
  // The method; `methodGiven` when --transform or --select named one (even the default), which
  // makes --report and --sweep print the method table instead of today's.
  Method method;
  bool methodGiven = false;
  bool methodTransformGiven = false;
  bool methodRuleGiven = false;
  std::int32_t zone = kDefaultZone;
  // Whether --zone was given: at a block size other than 8 the default keeps every coefficient.
  bool zoneGiven = false;
  int keep = kCoefficientCount;  // K for every rule but zone
  std::string input;
  std::optional<std::string> output;
  std::optional<std::string> errorPicture;
  // The coders: --coder C with its --quality Q or --budget B, or --rd for the table of them all.
  std::optional<Coder> coder;
  bool rd = false;
  int quality = kDefaultQuality;
  int budget = 0;
  bool optimize = false;
  // --select mask with --mask HEX: the coefficients a block keeps, the same in every block.
  bool maskRule = false;
  std::optional<CoefficientMask> mask;
  // --channel luma: the grey level of a pixel is its luma instead of its red component.
  bool luma = false;
  // --block n: the block size of every method and of the allocation coder (8 is as without).
  int block = kDefaultBlockSize;
  // --block-sweep: the table of error against block size, with --fraction F.
  bool blockSweep = false;
  double fraction = kDefaultBlockFraction;
  // --colour: the coders (or --rd) code all three channels as JPEG does, the chroma sampled as
  // --subsampling says.
  bool colour = false;
  Subsampling subsampling = kDefaultSubsampling;
};

// Which options a command line named, for the checks that depend on the mode.
struct GivenOptions {
  bool zone = false;
  bool keep = false;
  bool quality = false;
  bool budget = false;
  bool block = false;
  bool fraction = false;
  // --keep's and --budget's text, checked once the block size is known.
  std::string keepText;
  std::string budgetText;
  bool channel = false;
  bool subsampling = false;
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

// The checks for --colour and --subsampling, before those of the modes (coding_options.cpp).
// Throws UsageError.
void CheckColourOptions(const Options& options, const GivenOptions& given);
// The checks for --coder and --rd, after the arguments are read (coding_options.cpp). Throws
// UsageError.
void CheckCodingOptions(Options& options, const GivenOptions& given,
                        const std::vector<std::string>& positional);
// The checks for --block-sweep (options.cpp). Throws UsageError.
void CheckBlockSweepOptions(Options& options, const GivenOptions& given,
                            const std::vector<std::string>& positional);
// A --mask value: 16 hexadecimal digits. Throws UsageError.
CoefficientMask ParseMask(std::string_view text);
// Whether OUTPUT names a JPEG file: ends in .jpg or .jpeg, in any case.
bool IsJpegName(const std::string& name);
// A quality 1 … 100 or a budget 0 … 1024 from its option's text. Throws UsageError.
int ParseQuality(std::string_view text);
int ParseBudget(std::string_view text, int block = kDefaultBlockSize);
// A --keep value: 0 … n². Throws UsageError.
int ParseKeep(std::string_view text, int block = kDefaultBlockSize);

// The method's parameter: N for the zone rule, K for the others.
inline std::int32_t MethodParameter(const Options& options) {
  return options.method.rule == Rule::kZone ? options.zone : options.keep;
}

// The usage lines, each ending in a line break.
extern const char kUsage[];
// What --help prints.
extern const char kHelp[];

}  // namespace zonal::cli
