/*
 * Turns the command line into one checked Options record, or throws UsageError with the reason for
 * refusing it. ParseArguments reads the arguments left to right, storing values in Options and
 * noting in GivenOptions which options were typed, so that a default can be told from the same
 * value given by hand. Limits that depend on the block size are checked after that pass, since the
 * size may come last. The record then goes through one mode after another: block sweep, coders and
 * rate-distortion, comparison, sweep, and finally a single picture. Each mode that applies returns
 * early, so later checks can rely on the earlier modes being ruled out.
 */
#include "options.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "picture_output.h"

namespace zonal::cli {

// What a usage error prints after its reason: the grey modes' forms, the same text whatever the
// error, for the scripts that read it; --help lists the colour forms as well.
const char kUsage[] =
    "Usage: zonal-cli [--transform T] [--select S] [--keep K | --zone N] [--whole] [--report]\n"
    "                 [--error FILE] INPUT [OUTPUT]\n"
    "       zonal-cli --sweep [--transform T] [--select S] [--whole] INPUT\n"
    "       zonal-cli --compare [--whole] INPUT\n"
    "       zonal-cli --coder jpeg --quality Q [--zone N | --select mask --mask HEX]\n"
    "                 [--optimize] [--whole] [--report] INPUT [OUTPUT]\n"
    "       zonal-cli --coder libjpeg --quality Q [--optimize] [--whole] [--report]\n"
    "                 INPUT [OUTPUT]\n"
    "       zonal-cli --coder allocation --budget B [--whole] [--report] INPUT [OUTPUT]\n"
    "       zonal-cli --rd [--quality Q] [--optimize] [--whole] INPUT\n"
    "       zonal-cli --help | --version\n"
    "       Every form but the last also takes --channel red|luma.\n";

// The first forms repeat kUsage word for word, so a change to one of them has to be made in both
// texts. The ranges and defaults quoted here are plain prose that nothing ties to the parsers:
// widening what ParseFraction or ParseKeep accepts, for example, leaves this text as it was until
// it is edited too.
const char kHelp[] =
    "Usage: zonal-cli [--transform T] [--select S] [--keep K | --zone N] [--whole] [--report]\n"
    "                 [--error FILE] INPUT [OUTPUT]\n"
    "       zonal-cli --sweep [--transform T] [--select S] [--whole] INPUT\n"
    "       zonal-cli --compare [--whole] INPUT\n"
    "       zonal-cli --coder jpeg --quality Q [--zone N | --select mask --mask HEX]\n"
    "                 [--optimize] [--whole] [--report] INPUT [OUTPUT]\n"
    "       zonal-cli --coder libjpeg --quality Q [--optimize] [--whole] [--report]\n"
    "                 INPUT [OUTPUT]\n"
    "       zonal-cli --coder allocation --budget B [--whole] [--report] INPUT [OUTPUT]\n"
    "       zonal-cli --rd [--quality Q] [--optimize] [--whole] INPUT\n"
    "       zonal-cli --coder jpeg|libjpeg --colour [--subsampling 444|422|420] --quality Q\n"
    "                 [--zone N | --select mask --mask HEX] [--optimize] [--whole] [--report]\n"
    "                 INPUT [OUTPUT]\n"
    "       zonal-cli --rd --colour [--optimize] [--whole] INPUT\n"
    "       zonal-cli --block-sweep [--select S] [--fraction F] [--whole] INPUT\n"
    "       zonal-cli --help | --version\n"
    "       Every form without --colour but the last also takes --channel red|luma; the\n"
    "       method forms, --coder allocation and --rd without --colour take --block n.\n"
    "\n"
    "Zonal coding of a picture in 8 x 8 blocks: each block's DCT coefficients [u][v] with\n"
    "u + v <= N are kept, the rest set to zero, and the block is rebuilt from what was kept.\n"
    "The grey level of a pixel is its red component (--channel). Other transforms and ways of\n"
    "choosing the coefficients can be set instead, and compared at an equal count K.\n"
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
    "  --transform T the block transform, each 64 orthonormal basis images (default dct):\n"
    "                  dct   the discrete cosine transform, frequency u + v\n"
    "                  dft   the discrete Fourier transform in real form (cosine and sine\n"
    "                        pairs), frequency min(u, 8 - u) + min(v, 8 - v)\n"
    "                  wht   Walsh-Hadamard square waves in sequency order, frequency u + v\n"
    "                  haar  Haar wavelets: means, then halves, quarters and pairs, u + v\n"
    "                  klt   the picture's own Karhunen-Loeve basis: the eigenvectors of its\n"
    "                        blocks' 64 x 64 correlation matrix, frequency its rank 0..63\n"
    "  --select S    which coefficients each block keeps (default zone):\n"
    "                  zone      frequency <= N; the DCT's zone is u + v <= N\n"
    "                  zigzag    the first K by frequency, then JPEG zig-zag position\n"
    "                  variance  the K whose coefficient varies most over the picture's\n"
    "                            blocks: one mask for the whole picture\n"
    "                  largest   each block's own K of largest magnitude (threshold coding);\n"
    "                            the decoder must be told which, in position_bits per block\n"
    "                  mask      the coefficients --mask HEX names, the same in every block\n"
    "                Ties go to the lower frequency, then the lower zig-zag position.\n"
    "  --keep K      keep K coefficients per block, 0..64 (default 64), with zigzag, variance\n"
    "                or largest\n"
    "  --zone N      keep the coefficients with u + v <= N; any integer (default 14, all 64);\n"
    "                with another transform, those of frequency <= N; only with the zone rule\n"
    "  --whole       process every block of the whole picture instead of the 400 x 400 area;\n"
    "                blocks past the right or bottom edge repeat the last column or row, and\n"
    "                the result has the picture's own size\n"
    "  --report      print the quality figures for N to standard output\n"
    "  --error FILE  write the error picture: grey 128 + 4 x (result - source), clamped to\n"
    "                0..255, as large as OUTPUT; mid-grey means no error\n"
    "  --sweep       print the quality figures for every N from 0 to 14; writes no picture.\n"
    "                With --transform or --select: the method table, a row for every N from 0\n"
    "                to the transform's largest frequency (zone) or every K from 0 to 64\n"
    "  --compare     print the method table for every transform, rule and K (zone rows at\n"
    "                each N); writes no picture\n"
    "  --channel C   the grey level of a pixel, in every mode (default red):\n"
    "                  red   its red component\n"
    "                  luma  its luma, (299 R + 587 G + 114 B + 500) / 1000 rounded down\n"
    "                        (ITU-R BT.601), after transparency is composed over white\n"
    "                Outside the picture the 400 x 400 area stays white (255) either way\n"
    "  --block n     the block size, n x n blocks of n^2 coefficients: 2, 4, 8 (default),\n"
    "                16 or 32, with every method form and with --coder allocation and --rd\n"
    "                (whose allocation rows then go B = 0 .. 8 n^2 in steps of max(1, n^2/8)).\n"
    "                K then runs 0..n^2, frequencies to the transform's largest at n (dft:\n"
    "                min(u, n - u) + min(v, n - v); klt: its rank), zig-zag over the n x n\n"
    "                block, largest's position_bits log2 C(n^2, K), allocation's budget\n"
    "                0..16 n^2 and its side bits 4 n^2 + 64 per coefficient given bits. At 32\n"
    "                the 400 x 400 area is padded to 416 x 416 by repeating its last column\n"
    "                and row; only the 400 x 400 is written and measured. The klt needs n^2\n"
    "                blocks to learn from (the area has 169 at 32). --select mask, --coder jpeg\n"
    "                and libjpeg are 8 x 8 only. Without --zone the zone at n keeps every\n"
    "                coefficient. 8 is exactly the program without --block\n"
    "  --block-sweep print error against block size: for each transform (dct, dft, wht,\n"
    "                haar, klt) and n = 2, 4, 8, 16, 32, zonal coding keeping K = F x n^2\n"
    "                (rounded, halves up, at least 1) by --select zigzag, variance (default)\n"
    "                or largest, under \"transform block kept mse psnr_db ssim energy\n"
    "                coding_gain_db\"; coding_gain_db is 10 log10 of the arithmetic over the\n"
    "                geometric mean of the n^2 coefficient variances over the blocks (inf\n"
    "                where one is 0). A klt row without n^2 blocks shows - in every figure\n"
    "  --fraction F  the share of coefficients --block-sweep keeps, above 0 and at most 1\n"
    "                (default 0.25)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version, the instruction set and the threads in use, and exit\n"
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
    "With --transform or --select (even naming the defaults), --report and --sweep print the\n"
    "method table of --compare instead, under \"transform select zone kept mse psnr_db ssim\n"
    "energy position_bits\": zone is N for the zone rule and \"-\" otherwise, and\n"
    "  energy         the share of the coefficients' energy (sum of squares over the area)\n"
    "                 that the kept ones hold; 1 where every coefficient is 0\n"
    "  position_bits  bits per block telling the decoder which coefficients were kept:\n"
    "                 log2 C(64, K) for largest, 0 for the others (variance's one mask\n"
    "                 travels once per picture; klt's basis, 4,096 numbers, must travel with\n"
    "                 each picture too)\n"
    "\n"
    "Coders: how many bits the picture costs, not only how many coefficients.\n"
    "  --coder jpeg        threshold coding with JPEG's normalization array Z (the luminance\n"
    "                      table of T.81 Annex K scaled by --quality Q, 1..100): each exact DCT\n"
    "                      coefficient of the level-shifted block divided by Z and rounded;\n"
    "                      rebuilt as the exact inverse DCT of q x Z. The bytes are those of a\n"
    "                      real baseline JPEG file of exactly these values, written by\n"
    "                      libjpeg-turbo. --zone N also sets q to 0 where u + v > N\n"
    "  --coder libjpeg     libjpeg-turbo's own compressor at --quality Q on the same grey\n"
    "                      levels, decoded back by libjpeg-turbo: the peer of jpeg\n"
    "  --coder allocation  zonal coding with bit allocation: --budget B bits per block\n"
    "                      (0..1024) go one at a time to the coefficient whose variance over the\n"
    "                      blocks, divided by 4 per bit it has, is largest (at most 16 each);\n"
    "                      each then goes through a uniform quantizer of that many bits around\n"
    "                      its mean. Fixed-length codes, plus 4 bits per coefficient and 64 for\n"
    "                      each one given bits (its mean and deviation) once per picture\n"
    "  --quality Q   the JPEG quality, 1..100 (with --rd: the zone rows', default 75)\n"
    "  --budget B    allocation's bits per block, 0..1024\n"
    "  --optimize    Huffman tables libjpeg-turbo computes for the picture instead of the\n"
    "                standard ones (jpeg, libjpeg)\n"
    "  --report      with a coder: the rate-distortion header and the coder's row\n"
    "  --select mask --mask HEX\n"
    "                with any transform, or with --coder jpeg instead of --zone: keep the\n"
    "                coefficients whose bits are set in HEX, 16 hexadecimal digits, bit i being\n"
    "                (u, v) = (i mod 8, i div 8): 0000000000000303 keeps (0,0), (1,0), (0,1)\n"
    "                and (1,1) in every block\n"
    "  --rd          print the rate-distortion table: jpeg and libjpeg at Q = 1..100,\n"
    "                allocation at B = 0, 8 .. 512, and zone N = 0..14 (jpeg at --quality\n"
    "                keeping u + v <= N); writes no picture\n"
    "With a coder, an OUTPUT ending in .jpg or .jpeg is the JPEG file itself (jpeg, libjpeg;\n"
    "allocation has none); any other OUTPUT is the rebuilt picture, as above. The table's\n"
    "header is \"coder parameter bytes bits_per_pixel mse psnr_db ssim\": bytes is the file's\n"
    "size (\"-\" for allocation), bits_per_pixel 8 x bytes (allocation: B x blocks plus the side\n"
    "bits) over the processed area's pixels, the rest as above.\n"
    "\n"
    "Colour, as JPEG codes it: with --colour the jpeg and libjpeg coders code red, green and\n"
    "blue (transparency composed over white) instead of one grey channel.\n"
    "  --colour      JFIF's YCbCr (ITU-T T.871): Y = 0.299 R + 0.587 G + 0.114 B,\n"
    "                Cb = -0.168736 R - 0.331264 G + 0.5 B + 128,\n"
    "                Cr = 0.5 R - 0.418688 G - 0.081312 B + 128, each rounded (halves up) and\n"
    "                clamped to 0..255, after the picture is padded to whole MCUs by repeating\n"
    "                its last column and row. jpeg: each plane's blocks through the exact DCT\n"
    "                of s - 128, Y quantized with the luminance table (T.81 Table K.1), Cb and\n"
    "                Cr with the chrominance table (K.2), both scaled by Q; --zone or --mask\n"
    "                apply to every plane; rebuilt by the exact inverse DCT, chroma repeated\n"
    "                over the pixels it covers, and R = Y + 1.402 (Cr - 128),\n"
    "                G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128),\n"
    "                B = Y + 1.772 (Cb - 128), rounded and clamped. The file is a baseline JFIF\n"
    "                JPEG of three components holding exactly those values, with the standard\n"
    "                luminance and chrominance Huffman tables (or --optimize's). libjpeg:\n"
    "                libjpeg-turbo's own compressor on the RGB picture at --quality Q with the\n"
    "                same sampling, decoded back by libjpeg-turbo as a viewer would\n"
    "  --subsampling S  how chroma is sampled (default 420):\n"
    "                  444  Cb and Cr kept whole (MCU 8 x 8)\n"
    "                  422  each horizontal pair averaged, (a + b + 1) >> 1 (MCU 16 x 8)\n"
    "                  420  each 2 x 2 group averaged, (a + b + c + d + 2) >> 2 (MCU 16 x 16)\n"
    "  --rd --colour jpeg at 444, 422 and 420, then libjpeg at 444, 422 and 420, each at\n"
    "                Q = 1..100\n"
    "With --colour, OUTPUT .jpg or .jpeg is the colour JPEG file, .png the rebuilt colour\n"
    "picture as an 8-bit RGB PNG (24 bits a pixel, even for a grey picture), .bmp or .dib a\n"
    "24-bit BMP. The table's header is \"coder parameter subsampling bytes bits_per_pixel mse\n"
    "psnr_db ssim psnr_y_db\": mse over the three channels together, psnr_db from it, ssim the\n"
    "mean of the three channels' SSIM, psnr_y_db the PSNR of the luma (Y above) of the rebuilt\n"
    "picture against the source's.\n"
    "\n"
    "Every file is written to a temporary file in its folder and renamed into place once it is\n"
    "complete; a failed or interrupted run leaves existing files as they were. OUTPUT may be\n"
    "INPUT.\n"
    "\n"
    "Environment: ZONAL_THREADS=n runs --whole, --sweep, --compare and --rd on n threads\n"
    "(default: every processor the run may use); the output is the same for any n.\n"
    "ZONAL_ISA=avx512|avx2|baseline lowers the kernels' instruction set, with the same output.\n"
    "\n"
    "Exit status: 0 done; 1 INPUT unreadable or a file not written; 2 usage error.\n";

namespace {

// Reads the N of --zone as a whole 32-bit integer, negative values included, because the zone rule
// accepts any integer. std::from_chars takes a minus sign but no plus sign, which is why the plus
// is stripped by hand: "+3" gives 3, while "++3" still has a plus left after stripping and is
// refused.
std::int32_t ParseZone(std::string_view text) {
  std::string_view number = text;
  // A leading "+" is allowed, but only in front of a digit: "+-3" is not a number.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  // Stays 0 when the conversion fails, but both failure paths below throw, so that 0 is not
  // mistaken for a typed zone.
  std::int32_t value = 0;
  // from_chars works on a pointer range, and a string_view need not end in a null character, so
  // the end is worked out from the length.
  const char* const last = number.data() + number.size();
  const auto [end, error] = std::from_chars(number.data(), last, value);
  // Has to come before the general test, which would catch this error as well and call a real
  // number no number. On overflow from_chars still moves past every digit, so end == last means
  // the text was all number: 2147483648 gets the range message, while 99999999999x falls through
  // to the next one.
  if (error == std::errc::result_out_of_range && end == last) {
    throw UsageError("--zone " + std::string(text) + " is out of range (" +
                     std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
                     std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
  }
  // from_chars stops quietly at the first character it can't use, so "12x" converts to 12 without
  // an error; comparing end with last is what refuses it. A lone "+" arrives here as an empty
  // number.
  if (number.empty() || error != std::errc() || end != last) {
    throw UsageError("--zone needs a whole number, not \"" + std::string(text) + "\"");
  }
  return value;
}

// Accepts the sizes IsBlockSize knows, written as bare digits: from_chars skips no spaces and
// takes no plus sign, so "+8" and " 8" are refused. Later checks multiply this value by itself to
// get the coefficient count, so they depend on it having passed here.
int ParseBlock(std::string_view text) {
  int value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // The tests run left to right, so IsBlockSize is asked about the value once the whole text has
  // proved to be a number.
  if (text.empty() || error != std::errc() || end != last || !IsBlockSize(value)) {
    throw UsageError("--block must be " + BlockSizeList() + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// Reads the share as a decimal number whatever the locale, so the separator is a point. Exponents
// work too: "1e-1" is 0.1. Zero is refused and exactly 1 is accepted.
double ParseFraction(const std::string& text) {
  double value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // The range is written as a negated "inside" test on purpose. from_chars also reads "nan", and
  // each comparison with NaN is false, so the negation refuses it; the seemingly equal value <=
  // 0.0 || value > 1.0 would let it through.
  if (text.empty() || error != std::errc() || end != last || !(value > 0.0 && value <= 1.0)) {
    throw UsageError("--fraction needs a share above 0 and at most 1, such as 0.25, not \"" + text +
                     "\"");
  }
  return value;
}

// Converts the empty result ParseTransform gives for an unknown name into a usage error, so the
// caller gets a Transform it can store without a further test.
Transform ParseTransformOption(const std::string& text) {
  if (const auto transform = ParseTransform(text)) return *transform;
  throw UsageError("--transform must be dct, dft, wht, haar or klt, not \"" + text + "\"");
}

// Does for rule names what ParseTransformOption does for transforms. ParseArguments picks out the
// word "mask" before calling this, because that choice needs a second option and is settled after
// all arguments are read.
Rule ParseRuleOption(const std::string& text) {
  if (const auto rule = ParseRule(text)) return *rule;
  throw UsageError("--select must be zone, zigzag, variance or largest, not \"" + text + "\"");
}

}  // namespace

// Refuses whatever would fix something the block sweep varies or would ask for output it doesn't
// make, and stops at the first conflict. It also completes the options: the sweep has its own
// default rule, which is why options is taken by non-const reference. ParseArguments has already
// made sure that positional holds at least INPUT.
void CheckBlockSweepOptions(Options& options, const GivenOptions& given,
                            const std::vector<std::string>& positional) {
  // Throws each time it is called, so control does not come back to the checks below a refusal.
  const auto refuse = [](const std::string& what) {
    throw UsageError("--block-sweep goes through every transform and block size; it takes no " +
                     what);
  };
  if (options.coder || options.rd) throw UsageError("--block-sweep takes no --coder or --rd");
  if (given.block) refuse("--block");
  if (options.methodTransformGiven) refuse("--transform");
  // K follows from the fraction and differs from size to size, so no one count fits the table:
  // with F = 0.25 it is 16 at n = 8 and 64 at n = 16.
  if (given.keep || given.zone) refuse("--keep or --zone (--fraction F sets K)");
  if (options.maskRule || options.mask) refuse("--select mask or --mask");
  if (options.sweep || options.compare) throw UsageError("--block-sweep is a table of its own");
  if (options.report) throw UsageError("--block-sweep already reports; it takes no --report");
  if (options.errorPicture)
    throw UsageError("--block-sweep writes no picture; it takes no --error");
  // The first positional argument is INPUT, so a second one would be an OUTPUT.
  if (positional.size() > 1)
    throw UsageError("--block-sweep writes no picture; it takes no OUTPUT");
  if (given.quality || given.budget || options.optimize) {
    throw UsageError("--block-sweep takes no --quality, --budget or --optimize");
  }
  // Must come before the test for the zone rule. The general default rule is zone, so without this
  // line a plain --block-sweep with no --select would be refused below. A zone rule the user typed
  // is left alone here and does get refused.
  if (!options.methodRuleGiven) options.method.rule = Rule::kVariance;
  if (options.method.rule == Rule::kZone) {
    throw UsageError(
        "--block-sweep keeps K = F x n^2 coefficients: --select zigzag, variance or "
        "largest, not zone");
  }
}

// Reads K against the number of coefficients in a block, so it needs the final block size: "20" is
// fine for 8 x 8 blocks, where the limit is 64, and refused for 4 x 4, where it is 16. Both ends
// are allowed; 0 keeps nothing and the full count keeps everything. A minus sign is understood by
// the conversion, and the range test then refuses the value.
int ParseKeep(std::string_view text, int block) {
  int value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // block has been through ParseBlock or is the default, so the square is small, at most 32 * 32 =
  // 1024, and can't overflow an int.
  const int count = block * block;
  if (text.empty() || error != std::errc() || end != last || value < 0 || value > count) {
    throw UsageError("--keep needs a whole number from 0 to " + std::to_string(count) + ", not \"" +
                     std::string(text) + "\"");
  }
  return value;
}

// args must not include the program's name: the first element is treated like any other argument
// and would be taken for INPUT. Throws UsageError at the first problem found, so a caller sees one
// reason at a time. When help or version is set in the result, the rest has not been checked and
// input may not be filled in, so those two have to be looked at first.
Options ParseArguments(std::span<const char* const> args) {
  Options options;
  std::vector<std::string> positional;
  GivenOptions given;
  // These are references and not copies, so what the loop sets through them is also seen by the
  // checking functions that receive given.
  bool& zoneGiven = given.zone;
  bool& keepGiven = given.keep;
  // Once set it stays set, so that every argument after "--" is a file name, even one such as
  // "-x.png".
  bool optionsEnded = false;

  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    // The length test comes before front(), which must not be called on an empty string. An empty
    // argument therefore counts as a file name.
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      positional.emplace_back(arg);  // "-" alone is a file name too
      continue;
    }
    // The separator itself is dropped. A second "--" does not get this far, because optionsEnded
    // has already sent it to the file names.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Splits at the first "=", so a value may contain more of them: "--error=a=b.png" gives the
    // name "--error" and the value "a=b.png". With no "=" find returns npos, and substr then
    // yields the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const bool inlineValue = equals != std::string_view::npos && arg.starts_with("--");
    // The value of an option that takes one: after "=", or the next argument whatever it is.
    const auto value = [&]() -> std::string {
      // "--error=" gives an empty string here and does not reach for the next argument.
      if (inlineValue) return std::string(arg.substr(equals + 1));
      // Call value at most once per option, because it moves the loop's own index past the
      // argument it takes. The next argument is taken even when it starts with a dash, which is
      // what lets "--zone -1" and "--error -" work.
      if (k + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
      return args[++k];
    };
    const auto flag = [&](bool& target) {
      // Refuses "--whole=no" outright, since ignoring the text after "=" would turn on the very
      // thing it seems to turn off.
      if (inlineValue) throw UsageError("option " + std::string(name) + " takes no value");
      target = true;
    };

    // Returns straight away, so help works without an INPUT and whatever follows is not read. A
    // mistake earlier on the line has already thrown by then.
    if (name == "--help") {
      flag(options.help);
      return options;
    } else if (name == "--version") {
      flag(options.version);
      return options;
    } else if (name == "--zone") {
      // The fact that a zone was typed is stored twice: given exists during parsing alone, while
      // options.zoneGiven travels on to the caller. A typed zone equal to the default can thus
      // still be told from none.
      options.zone = ParseZone(value());
      zoneGiven = true;
      options.zoneGiven = true;
    } else if (name == "--keep") {
      // Kept as text because --block may follow: "--keep 100 --block 16" is valid, with a limit of
      // 256, although 100 is too many for the default 8 x 8. If the option is repeated, the last
      // text replaces the earlier one and is the one checked.
      given.keepText = value();
      keepGiven = true;
    } else if (name == "--block") {
      options.block = ParseBlock(value());
      given.block = true;
    } else if (name == "--block-sweep") {
      flag(options.blockSweep);
    } else if (name == "--fraction") {
      options.fraction = ParseFraction(value());
      given.fraction = true;
    } else if (name == "--transform") {
      options.method.transform = ParseTransformOption(value());
      // Set even if the transform named is the default, because naming one at all switches
      // --report and --sweep to the method table.
      options.methodGiven = true;
      options.methodTransformGiven = true;
    } else if (name == "--select") {
      const std::string text = value();
      // Notes the wish alone and leaves method.rule and methodGiven untouched. A mask is also
      // allowed with a coder, which has its own checks, so the rule is switched to kMask further
      // down, after the coder modes have returned.
      if (text == "mask") {
        options.maskRule = true;
      } else {
        options.method.rule = ParseRuleOption(text);
        options.methodGiven = true;
        options.methodRuleGiven = true;
      }
    } else if (name == "--mask") {
      options.mask = ParseMask(value());
    } else if (name == "--channel") {
      const std::string text = value();
      if (text != "red" && text != "luma") {
        throw UsageError("--channel must be red or luma, not \"" + text + "\"");
      }
      // luma is false both for "red" and when the option is missing, so given.channel is needed to
      // tell the two apart.
      options.luma = text == "luma";
      given.channel = true;
    } else if (name == "--colour") {
      flag(options.colour);
    } else if (name == "--subsampling") {
      const std::string text = value();
      const auto subsampling = ParseSubsampling(text);
      if (!subsampling) {
        throw UsageError("--subsampling must be 444, 422 or 420, not \"" + text + "\"");
      }
      // Stored apart from the note that it was typed, for the same reason as with --channel: the
      // default stays usable while the checks can still object to an option that was really given.
      options.subsampling = *subsampling;
      given.subsampling = true;
    } else if (name == "--compare") {
      flag(options.compare);
    } else if (name == "--error") {
      options.errorPicture = value();
    } else if (name == "--whole") {
      flag(options.whole);
    } else if (name == "--report") {
      flag(options.report);
    } else if (name == "--sweep") {
      flag(options.sweep);
    } else if (name == "--coder") {
      const std::string text = value();
      const auto coder = ParseCoder(text);
      if (!coder) {
        throw UsageError("--coder must be jpeg, libjpeg or allocation, not \"" + text + "\"");
      }
      options.coder = coder;
    } else if (name == "--quality") {
      options.quality = ParseQuality(value());
      given.quality = true;
    } else if (name == "--budget") {
      // The upper limit grows with the block size, so this waits as text just as --keep does.
      given.budgetText = value();  // checked once the block size is known
      given.budget = true;
    } else if (name == "--optimize") {
      flag(options.optimize);
    } else if (name == "--rd") {
      flag(options.rd);
    } else {
      // With "--name=value" the name alone is shown. A single-dash argument such as "-x=1" does
      // not count as having an inline value and is quoted whole.
      throw UsageError("unknown option " + std::string(inlineValue ? name : arg));
    }
  }

  // Guards the positional[0] below, and comes before the mode checks, which all assume that INPUT
  // is there.
  if (positional.empty()) throw UsageError("no INPUT given");
  options.input = positional[0];
  // The loop is over, so options.block is final and the saved texts can be measured against it. A
  // bad --keep or --budget is therefore reported after a mistake in any option's own syntax,
  // wherever it stood on the line.
  if (keepGiven) options.keep = ParseKeep(given.keepText, options.block);
  if (given.budget) options.budget = ParseBudget(given.budgetText, options.block);
  // Placed ahead of the split into modes because most branches below return early, and the colour
  // options have to be checked for each of them.
  CheckColourOptions(options, given);
  // Tested before the coder branch so that "--block-sweep --rd" is refused by the sweep's own
  // check, where the other order would hand it to the coder checks.
  if (options.blockSweep) {
    CheckBlockSweepOptions(options, given, positional);
    return options;
  }
  // Returning here keeps coder runs away from the checks below, which would refuse the --quality,
  // --budget and --optimize that coders need.
  if (options.coder || options.rd) {
    CheckCodingOptions(options, given, positional);
    return options;
  }
  // Entered when either half of the pair is present, so that the two tests that follow can name
  // the half that is absent.
  if (options.maskRule || options.mask) {
    if (!options.maskRule) throw UsageError("--mask goes with --select mask");
    if (!options.mask) throw UsageError("--select mask needs --mask HEX");
    if (zoneGiven || keepGiven) {
      throw UsageError("--select mask takes --mask HEX, not --zone or --keep");
    }
    if (options.sweep) {
      throw UsageError("--sweep goes through every N or K; --select mask has one mask");
    }
    // A mask has one bit per coefficient, and its 64 bits match 8 * 8 = 64 positions; a 4 x 4
    // block has 16 and a 16 x 16 block 256.
    if (options.block != kDefaultBlockSize) {
      throw UsageError(
          "--select mask is for 8 x 8 blocks only: its 64 bits name an 8 x 8 "
          "block's coefficients");
    }
    // The mask becomes an ordinary method from here on. Setting methodGiven also makes --compare
    // refuse it below, along with the other method choices.
    options.method.rule = Rule::kMask;
    options.methodGiven = true;
  }
  // This and the next three tests catch options that belong to modes already dealt with. They are
  // correct here because those modes have returned; moved above those branches, they would refuse
  // valid command lines.
  if (given.fraction) throw UsageError("--fraction goes with --block-sweep");
  if (given.quality) throw UsageError("--quality goes with --coder jpeg or libjpeg, or --rd");
  if (given.budget) throw UsageError("--budget goes with --coder allocation");
  if (options.optimize) throw UsageError("--optimize goes with --coder jpeg or libjpeg, or --rd");
  if (options.compare) {
    if (options.sweep) throw UsageError("--compare and --sweep are two different tables");
    // At this point methodGiven can come from --transform or --select alone. A block size other
    // than the default also sets it, but a few lines further down, so "--compare --block 16"
    // passes; moving that assignment above this test would make the comparison refuse --block.
    if (options.methodGiven || zoneGiven || keepGiven) {
      throw UsageError(
          "--compare goes through every method; it takes no --transform, --select, --keep or "
          "--zone");
    }
    if (options.report) throw UsageError("--compare already reports; it takes no --report");
    if (options.errorPicture) throw UsageError("--compare writes no picture; it takes no --error");
    if (positional.size() > 1) throw UsageError("--compare writes no picture; it takes no OUTPUT");
    return options;
  }
  // Every other size is a block method's: the zonal DCT at n for the filter's own options.
  if (options.block != kDefaultBlockSize) options.methodGiven = true;
  // Read after the mask branch may have changed the rule, so a mask counts as something other than
  // zone.
  const bool zoneRule = options.method.rule == Rule::kZone;
  if (keepGiven && zoneRule) {
    throw UsageError(
        "--keep goes with --select zigzag, variance or largest; the zone rule takes --zone N");
  }
  // The two limits are not interchangeable: --zone bounds the frequency and --keep counts
  // coefficients. So "--select largest --zone 3" is refused and not read as K = 3.
  if (zoneGiven && !zoneRule) {
    throw UsageError("--zone goes with the zone rule only; --select " +
                     std::string(RuleName(options.method.rule)) + " takes --keep K");
  }
  // Comes after the two rule tests, so a --keep with the zone rule gets the message about the rule
  // and not the one about the sweep.
  if (options.sweep) {
    if (keepGiven) throw UsageError("--sweep goes through every K; it takes no --keep");
    if (zoneGiven) throw UsageError("--sweep goes through every zone; it takes no --zone");
    if (options.report) throw UsageError("--sweep already reports; it takes no --report");
    if (options.errorPicture) throw UsageError("--sweep writes no picture; it takes no --error");
    if (positional.size() > 1) throw UsageError("--sweep writes no picture; it takes no OUTPUT");
    return options;
  }
  // From here on the run is for a single picture, the one mode in this function's own checks that
  // takes an OUTPUT, so two positional arguments are allowed.
  if (positional.size() > 2) {
    throw UsageError("too many arguments: \"" + positional[2] + "\" after INPUT and OUTPUT");
  }
  if (positional.size() == 2) options.output = positional[1];
  // Without this test the picture would be coded and the result dropped unseen. --report or
  // --error alone is enough, which is why OUTPUT is optional.
  if (!options.output && !options.report && !options.errorPicture) {
    throw UsageError("nothing to do: give OUTPUT, --report or --error FILE");
  }
  // Compares the names as typed. It also covers "-" given for both, where two PNGs would run
  // together on standard output.
  if (options.output && options.errorPicture && *options.output == *options.errorPicture) {
    throw UsageError("OUTPUT and --error name the same file");
  }
  // Pictures are written as their names say; "-" is a PNG on standard output.
  const auto checkWritable = [](const char* what, const std::optional<std::string>& name) {
    // An absent name passes, since both pictures are optional. Checking the type now refuses a
    // name like "out.gif" before any picture is read or coded.
    if (name && !OutputFormatOf(*name)) {
      throw UsageError(std::string(what) + " \"" + *name +
                       "\" is no type zonal-cli writes: name it .png, .bmp or .dib, or - for "
                       "a PNG on standard output");
    }
  };
  checkWritable("OUTPUT", options.output);
  checkWritable("--error", options.errorPicture);
  // The report is text on standard output, and a PNG mixed with it could be read by nobody.
  // Comparing an empty optional with a value gives false, so pictures that were not asked for need
  // no test of their own.
  if (options.report &&
      (options.output == kStandardStream || options.errorPicture == kStandardStream)) {
    throw UsageError("--report and a picture on standard output (-) can't both go there");
  }
  // A picture run leaves here with INPUT set, at least one of OUTPUT, report and error picture
  // asked for, and each picture name of a type that can be written.
  return options;
}

}  // namespace zonal::cli
