#include "options.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "picture_output.h"

namespace zonal::cli {

const char kUsage[] =
    "Usage: zonal-cli [--zone N] [--whole] [--report] [--error FILE] INPUT [OUTPUT]\n"
    "       zonal-cli --sweep [--whole] INPUT\n"
    "       zonal-cli --help | --version\n";

const char kHelp[] =
    "Usage: zonal-cli [--zone N] [--whole] [--report] [--error FILE] INPUT [OUTPUT]\n"
    "       zonal-cli --sweep [--whole] INPUT\n"
    "       zonal-cli --help | --version\n"
    "\n"
    "Zonal coding of a picture in 8 x 8 blocks: each block's DCT coefficients [u][v] with\n"
    "u + v <= N are kept, the rest set to zero, and the block is rebuilt from what was kept.\n"
    "The grey level of a pixel is its red component.\n"
    "\n"
    "INPUT is any picture the window reads, of the type its extension names: BMP (.bmp, .dib),\n"
    "PNG (.png) or JPEG (.jpg, .jpeg, .jpe, .jfif), in any case. INPUT - reads standard input and\n"
    "tells the type from the data.\n"
    "\n"
    "OUTPUT is by default the picture the window's result view shows: 400 x 400, with white\n"
    "where INPUT does not reach. OUTPUT and the error picture are written as their names say:\n"
    "a 24-bit BMP for .bmp or .dib, a greyscale PNG for .png. OUTPUT - (or --error -) writes the\n"
    "PNG to standard output, which must then be a file or a pipe, not a terminal.\n"
    "\n"
    "Options:\n"
    "  --zone N      keep the coefficients with u + v <= N; any integer (default 14, all 64)\n"
    "  --whole       process every block of the whole picture instead of the 400 x 400 area;\n"
    "                blocks past the right or bottom edge repeat the last column or row, and\n"
    "                the result has the picture's own size\n"
    "  --report      print the quality figures for N to standard output\n"
    "  --error FILE  write the error picture: grey 128 + 4 x (result - source), clamped to\n"
    "                0..255, as large as OUTPUT; mid-grey means no error\n"
    "  --sweep       print the quality figures for every N from 0 to 14; writes no picture\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Figures are printed tab-separated under the header line \"zone kept mse psnr_db ssim\":\n"
    "  kept     coefficients kept per block\n"
    "  mse      mean squared difference between the result's grey levels and the source's,\n"
    "           over the processed area: the 400 x 400 square (white, 255, where INPUT does not\n"
    "           reach), or with --whole the whole picture\n"
    "  psnr_db  10 log10(255^2 / mse), \"inf\" when mse is 0\n"
    "  ssim     structural similarity (Wang, Bovik, Sheikh and Simoncelli, 2004) of the result\n"
    "           to the source over the same area: local means, variances and covariance\n"
    "           weighted by an 11 x 11 Gaussian window (sigma 1.5), K1 = 0.01, K2 = 0.03,\n"
    "           L = 255, averaged over the pixels at least 5 from every edge; 1 means\n"
    "           identical. \"-\" when the area is narrower or lower than 11 pixels\n"
    "\n"
    "Every file is written to a temporary file in its folder and renamed into place once it is\n"
    "complete; a failed or interrupted run leaves existing files as they were. OUTPUT may be\n"
    "INPUT.\n"
    "\n"
    "Exit status: 0 done; 1 INPUT unreadable or a file not written; 2 usage error.\n";

namespace {

std::int32_t ParseZone(std::string_view text) {
  std::string_view number = text;
  // A leading "+" is allowed, but only in front of a digit: "+-3" is not a number.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  std::int32_t value = 0;
  const char* const last = number.data() + number.size();
  const auto [end, error] = std::from_chars(number.data(), last, value);
  if (error == std::errc::result_out_of_range && end == last) {
    throw UsageError("--zone " + std::string(text) + " is out of range (" +
                     std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
                     std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
  }
  if (number.empty() || error != std::errc() || end != last) {
    throw UsageError("--zone needs a whole number, not \"" + std::string(text) + "\"");
  }
  return value;
}

}  // namespace

Options ParseArguments(std::span<const char* const> args) {
  Options options;
  std::vector<std::string> positional;
  bool zoneGiven = false;
  bool optionsEnded = false;

  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      positional.emplace_back(arg);  // "-" alone is a file name too
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const bool inlineValue = equals != std::string_view::npos && arg.starts_with("--");
    // The value of an option that takes one: after "=", or the next argument whatever it is.
    const auto value = [&]() -> std::string {
      if (inlineValue) return std::string(arg.substr(equals + 1));
      if (k + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
      return args[++k];
    };
    const auto flag = [&](bool& target) {
      if (inlineValue) throw UsageError("option " + std::string(name) + " takes no value");
      target = true;
    };

    if (name == "--help") {
      flag(options.help);
      return options;
    } else if (name == "--version") {
      flag(options.version);
      return options;
    } else if (name == "--zone") {
      options.zone = ParseZone(value());
      zoneGiven = true;
    } else if (name == "--error") {
      options.errorPicture = value();
    } else if (name == "--whole") {
      flag(options.whole);
    } else if (name == "--report") {
      flag(options.report);
    } else if (name == "--sweep") {
      flag(options.sweep);
    } else {
      throw UsageError("unknown option " + std::string(inlineValue ? name : arg));
    }
  }

  if (positional.empty()) throw UsageError("no INPUT given");
  options.input = positional[0];
  if (options.sweep) {
    if (zoneGiven) throw UsageError("--sweep goes through every zone; it takes no --zone");
    if (options.report) throw UsageError("--sweep already reports; it takes no --report");
    if (options.errorPicture) throw UsageError("--sweep writes no picture; it takes no --error");
    if (positional.size() > 1) throw UsageError("--sweep writes no picture; it takes no OUTPUT");
    return options;
  }
  if (positional.size() > 2) {
    throw UsageError("too many arguments: \"" + positional[2] + "\" after INPUT and OUTPUT");
  }
  if (positional.size() == 2) options.output = positional[1];
  if (!options.output && !options.report && !options.errorPicture) {
    throw UsageError("nothing to do: give OUTPUT, --report or --error FILE");
  }
  if (options.output && options.errorPicture && *options.output == *options.errorPicture) {
    throw UsageError("OUTPUT and --error name the same file");
  }
  // Pictures are written as their names say; "-" is a PNG on standard output.
  const auto checkWritable = [](const char* what, const std::optional<std::string>& name) {
    if (name && !OutputFormatOf(*name)) {
      throw UsageError(std::string(what) + " \"" + *name +
                       "\" is no type zonal-cli writes: name it .png, .bmp or .dib, or - for "
                       "a PNG on standard output");
    }
  };
  checkWritable("OUTPUT", options.output);
  checkWritable("--error", options.errorPicture);
  if (options.report &&
      (options.output == kStandardStream || options.errorPicture == kStandardStream)) {
    throw UsageError("--report and a picture on standard output (-) can't both go there");
  }
  return options;
}

}  // namespace zonal::cli
