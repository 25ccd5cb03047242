// The command line of the coders: --coder jpeg|libjpeg|allocation and --rd.
#include <charconv>
#include <string>
#include <vector>

#include "coding/allocation.h"
#include "coding/quantization.h"
#include "options.h"
#include "picture_output.h"

namespace zonal::cli {
namespace {

// The whole text has to be one decimal number. from_chars skips no blanks and takes no plus sign,
// and end != last turns away anything left over, so " 12", "+12" and "12x" all fail. Both bounds
// are allowed values. A number too large for int sets error and gets the same message as one out
// of range.
int ParseBounded(std::string_view option, std::string_view text, int low, int high) {
  int value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || end != last || value < low || value > high) {
    throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// Only name is folded, and only its ASCII capitals, so suffix must be given in lower case. "A.JPG"
// matches ".jpg", and so does a name that is nothing but the suffix.
bool EndsWithFolded(const std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t k = 0; k < suffix.size(); ++k) {
    char c = name[name.size() - suffix.size() + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[k]) return false;
  }
  return true;
}

// What the options that belong to the zonal filter and the block methods say in a coder's run.
void RefuseMethodOptions(const Options& options, const GivenOptions& given, const char* mode) {
  const std::string m = mode;
  if (options.methodGiven) throw UsageError(m + " takes no --transform or --select");
  if (given.keep) throw UsageError(m + " takes no --keep");
  if (options.errorPicture) throw UsageError(m + " writes no error picture; it takes no --error");
  if (options.sweep) throw UsageError(m + " and --sweep are two different runs");
  if (options.compare) throw UsageError(m + " and --compare are two different runs");
}

}  // namespace

int ParseQuality(std::string_view text) {
  return ParseBounded("--quality", text, kMinQuality, kMaxQuality);
}

// The upper bound grows out of the block size, so block must be the run's final one.
// CheckCodingOptions therefore parses the budget's text itself, with options.block at hand.
int ParseBudget(std::string_view text, int block) {
  return ParseBounded("--budget", text, kMinBudget, MaxBudget(block));
}

// Bit 9, for example, keeps (1, 1), since 9 mod 8 and 9 div 8 are both 1; alone it is written
// 0000000000000200. Leading zeros can't be dropped, and a 0x prefix fails because from_chars stops
// at the x.
CoefficientMask ParseMask(std::string_view text) {
  CoefficientMask mask = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, mask, 16);
  if (text.size() != 16 || error != std::errc() || end != last) {
    throw UsageError(
        "--mask needs 16 hexadecimal digits, bit i keeping (u, v) = (i mod 8, i div 8), not \"" +
        std::string(text) + "\"");
  }
  return mask;
}

// Looks at the name alone, never at the file. The checks below and both coder runs decide by this
// same test, so a name accepted as a JPEG file is also written as one.
bool IsJpegName(const std::string& name) {
  return EndsWithFolded(name, ".jpg") || EndsWithFolded(name, ".jpeg");
}

// Throws at the first clash and changes nothing in options. Without --colour the one thing to
// refuse is --subsampling.
void CheckColourOptions(const Options& options, const GivenOptions& given) {
  if (!options.colour) {
    if (given.subsampling) throw UsageError("--subsampling goes with --colour");
    return;
  }
  if (options.methodGiven) {
    throw UsageError(
        "--colour codes with the JPEG coders (--coder jpeg or libjpeg, or --rd); the block "
        "methods read one grey channel, so it takes no --transform or --select");
  }
  if (given.channel) {
    throw UsageError(
        "--colour codes red, green and blue as luma and chroma; it takes no --channel");
  }
  // Compares the size, not whether --block was given, so naming the default size is accepted.
  if (options.block != kDefaultBlockSize) {
    throw UsageError(
        "--colour codes JPEG's 8 x 8 blocks, the only size its files have; it takes "
        "no other --block");
  }
  // An empty options.coder compares unequal here, so a run without --coder goes on to the next
  // check, which lets it through only with --rd.
  if (options.coder == Coder::kAllocation) {
    throw UsageError(
        "--colour goes with --coder jpeg or libjpeg: allocation codes one grey channel, with no "
        "colour file to write");
  }
  if (!options.coder && !options.rd) {
    throw UsageError("--colour goes with --coder jpeg or libjpeg, or --rd");
  }
  if (options.rd && given.subsampling) {
    throw UsageError("--rd --colour goes through every subsampling; it takes no --subsampling");
  }
  if (options.rd && given.quality) {
    throw UsageError(
        "--rd --colour goes through every quality and has no zone rows; it takes no "
        "--quality");
  }
}

// Needs options.rd or options.coder to be set. Besides checking, it fills in options.budget and
// options.output for a coder's run; an --rd run returns early and leaves both as they were.
void CheckCodingOptions(Options& options, const GivenOptions& given,
                        const std::vector<std::string>& positional) {
  if (options.blockSweep) throw UsageError("--block-sweep takes no --coder or --rd");
  if (given.fraction) throw UsageError("--fraction goes with --block-sweep");
  if (options.rd) {
    if (options.coder) throw UsageError("--rd goes through every coder; it takes no --coder");
    RefuseMethodOptions(options, given, "--rd");
    if (given.zone) throw UsageError("--rd goes through every zone; it takes no --zone");
    if (given.budget) throw UsageError("--rd goes through every budget; it takes no --budget");
    if (options.maskRule || options.mask) throw UsageError("--rd takes no --select mask or --mask");
    if (options.report) throw UsageError("--rd already reports; it takes no --report");
    // The first positional argument is INPUT, so a second one would already be an OUTPUT.
    if (positional.size() > 1) throw UsageError("--rd writes no picture; it takes no OUTPUT");
    return;
  }
  // Read without a test: with --rd dealt with above, a missing coder here would be undefined
  // behaviour.
  const Coder coder = *options.coder;
  const std::string name = "--coder " + std::string(CoderName(coder));
  RefuseMethodOptions(options, given, name.c_str());
  if (coder != Coder::kAllocation && options.block != kDefaultBlockSize) {
    throw UsageError(name +
                     " codes 8 x 8 blocks only: the JPEG file format has no other block "
                     "size (--block goes with --coder allocation)");
  }
  // Parsed before the coder is looked at, so a malformed budget given to a JPEG coder is reported
  // as a bad number first, and as the wrong option only when the number is good.
  if (given.budget) options.budget = ParseBudget(given.budgetText, options.block);
  if (coder == Coder::kAllocation) {
    if (!given.budget) {
      throw UsageError(name + " needs --budget B, bits per block (0 to " +
                       std::to_string(MaxBudget(options.block)) + ")");
    }
    if (given.quality) throw UsageError(name + " takes --budget B, not --quality");
    if (options.optimize) throw UsageError(name + " has no Huffman tables; it takes no --optimize");
  } else {
    if (!given.quality) throw UsageError(name + " needs --quality Q (1 to 100)");
    if (given.budget) throw UsageError(name + " takes --quality Q, not --budget");
  }
  if (given.zone && coder != Coder::kJpeg) {
    throw UsageError("--zone goes with --coder jpeg (or the zonal filter), not with " + name);
  }
  // Either half alone enters this branch and is refused for want of the other. Past it, a set
  // options.mask means the jpeg coder and no --zone, which lets RunCoder prefer the mask to the
  // zone without asking further.
  if (options.maskRule || options.mask) {
    if (coder != Coder::kJpeg) {
      throw UsageError("--select mask --mask HEX goes with --coder jpeg, not with " + name);
    }
    if (!options.maskRule) throw UsageError("--mask goes with --select mask");
    if (!options.mask) throw UsageError("--select mask needs --mask HEX");
    if (given.zone) throw UsageError("--select mask and --zone are two ways to choose; give one");
  }
  if (positional.size() > 2) {
    throw UsageError("too many arguments: \"" + positional[2] + "\" after INPUT and OUTPUT");
  }
  // Has to come before the checks below, which read options.output and not the positional
  // arguments.
  if (positional.size() == 2) options.output = positional[1];
  // A report alone is enough: the run then codes and measures the area but writes no file.
  if (!options.output && !options.report)
    throw UsageError("nothing to do: give OUTPUT or --report");
  // Must stand apart from the next check, which lets every JPEG name pass whatever the coder.
  if (options.output && IsJpegName(*options.output) && coder == Coder::kAllocation) {
    throw UsageError(
        "--coder allocation writes fixed-length codes, which no JPEG file holds: name OUTPUT .png "
        "or .bmp for its rebuilt picture");
  }
  if (options.output && !IsJpegName(*options.output) && !OutputFormatOf(*options.output)) {
    throw UsageError("OUTPUT \"" + *options.output +
                     "\" is no type zonal-cli writes: name it .jpg or .jpeg for the JPEG file"
                     " (jpeg, libjpeg), .png, .bmp or .dib for the rebuilt picture, or - for a "
                     "PNG on standard output");
  }
  // Both would go to stdout, and the table's text would end up among the picture's bytes. An empty
  // options.output compares unequal, so a report alone passes.
  if (options.report && options.output == kStandardStream) {
    throw UsageError("--report and a picture on standard output (-) can't both go there");
  }
}

}  // namespace zonal::cli
