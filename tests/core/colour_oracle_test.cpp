// The colour coders against an independent numpy/scipy/Pillow model (tests/tools/colour_oracle.py)
// on a photograph, a picture of odd width and height, one with transparency and a grey one, at
// every subsampling: the planes, the quantized values and the rebuilt picture; then the files in
// Pillow, and the libjpeg coder beside Pillow's own save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colour/colour_coders.h"
#include "colour/colour_jpeg.h"
#include "colour/ycbcr.h"
#include "io/load.h"
#include "temp_folder.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;

// Runs the oracle script through the shell, waits for it and returns its standard output as lines.
// A failed start or a non-zero exit is recorded without stopping the test, so callers that index
// the result first assert the number of lines.
std::vector<std::string> RunOracle(const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" ZONAL_COLOUR_ORACLE "'";
  // Single quotes keep spaces and shell characters in paths intact, but an argument must not
  // itself contain a single quote, which would end the quoting.
  for (const std::string& a : arguments) command += " '" + a + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  // The output is drained first, and pclose then waits for the script to exit, so the files it
  // wrote into the folder are complete before a caller reads them.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Stream-buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
// cannot be opened reads as empty.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters because tests reuse one name, such as ours.jpg, for files of different
// lengths; a shorter one must not keep the tail of the last.
void WriteBytes(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Turns three separate channel planes into R, G, B triples: channel c of pixel i lands at 3i + c,
// so the green of pixel 2 is byte 7. The oracle's .rgb files are compared in this order.
std::vector<std::uint8_t> Interleaved(const RgbArea& area) {
  std::vector<std::uint8_t> rgb(area.pixels() * 3);
  for (std::size_t i = 0; i < area.pixels(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = area.channels[c][i];
  }
  return rgb;
}

// Binary PPM: after the maximum 255 comes exactly one whitespace byte, then the samples. The
// oracle gets the area ReadColourArea made, not the source file, so both sides start from the same
// samples.
void WritePpm(const fs::path& path, const RgbArea& area) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << area.width << " " << area.height << "\n255\n";
  const std::vector<std::uint8_t> rgb = Interleaved(area);
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

// "q0.i16" and the like: a plane's file in the oracle's folder.
std::string Named(const char* stem, int component, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d%s", stem, component, extension);
  return name;
}

// The squared error is averaged over all samples of all channels, with 255 as the peak. Both
// inputs must be non-empty and equally long. Identical inputs divide by zero and give infinity,
// which still passes a lower bound.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// Only PlanesValuesAndPicture uses `quality` and `keep`; the ColourFiles tests take just the
// picture and `whole`, and set their own quality with every coefficient kept.
struct Case {
  const char* name;
  const char* file;  // under tests/data
  bool whole;
  int quality;
  CoefficientMask keep;
};

// The names become part of the test names, so they may hold only letters, digits and underscores.
// "grey" is also compared by value in PlanesValuesAndPicture, so renaming it breaks the check of
// analysis.grey(). ZoneMask(6) keeps the 28 coefficients of the first seven diagonals.
const Case kCases[] = {
    {"photograph", "colour/astronaut-400.bmp", false, 75, kAllCoefficients},
    {"odd_size", "jpeg/testorig.jpg", true, 50, ZoneMask(6)},
    {"transparency", "pngsuite/basn6a08.png", true, 90, kAllCoefficients},
    {"grey", "pngsuite/basn0g08.png", true, 30, kAllCoefficients},
};

struct Param {
  Case picture;
  Subsampling subsampling;
};

// Pairs each picture with each subsampling, so that a failure names one combination and the others
// still run.
std::vector<Param> Params() {
  std::vector<Param> all;
  for (const Case& c : kCases) {
    for (const Subsampling s : kSubsamplings) all.push_back({c, s});
  }
  return all;
}

class ColourOracle : public test::TempFolderTest, public ::testing::WithParamInterface<Param> {};

// Where `ties` is 0, `ours` equals `theirs`; where 1, it is at most one off.
void ExpectSameUpToTies(const std::uint8_t* ours, const std::uint8_t* theirs,
                        const std::uint8_t* ties, std::size_t n, const char* what) {
  // Mismatches are counted rather than asserted one by one, so a broken plane gives one message
  // with its extent. Levels 120 and 121 pass where the tie flag is 1 and count as wrong where it
  // is 0.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    if (d > (ties[i] ? 1 : 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << what;
}

// Works in two rounds. The oracle first codes the area itself, and its planes, tables and
// quantized values are compared with ours. It then rebuilds from our quantized values, so a tie
// rounded the other way in the first round cannot spread into the comparison of the rebuilt
// picture.
TEST_P(ColourOracle, PlanesValuesAndPicture) {
  const auto& [picture, subsampling] = GetParam();
  const RgbArea area =
      ReadColourArea(LoadPicture(std::string(ZONAL_TEST_DATA) + "/" + picture.file), picture.whole);
  WritePpm(dir_ / "area.ppm", area);
  const std::string sub(SubsamplingName(subsampling));
  char mask[17];
  // Sixteen hex digits, zero-padded, and the terminator fill the 17 characters exactly.
  std::snprintf(mask, sizeof mask, "%016llx", static_cast<unsigned long long>(picture.keep));
  const std::vector<std::string> lines =
      RunOracle({"jpeg", (dir_ / "area.ppm").string(), std::to_string(picture.quality), sub, mask,
                 dir_.string()});
  ASSERT_EQ(lines.size(), 3u);

  const ColourAnalysis analysis(area);
  EXPECT_EQ(analysis.grey(), std::string(picture.name) == "grey");
  const YCbCrPlanes& planes = analysis.planes(subsampling);
  std::ostringstream sizes;
  sizes << planes.y.width << " " << planes.y.height << " " << planes.cb.width << " "
        << planes.cb.height;
  // The sizes need their own check because planes.u8 is a bare run of bytes: a 4 × 2 plane and a 2
  // × 4 one would both be 8 bytes long.
  EXPECT_EQ(lines[0], sizes.str());
  // The conversion and the averaging are exact: the source's planes agree everywhere.
  std::vector<std::uint8_t> ours;
  for (int c = 0; c < 3; ++c) {
    ours.insert(ours.end(), planes.plane(c).levels.begin(), planes.plane(c).levels.end());
  }
  EXPECT_EQ(ours, ReadBytes(dir_ / "planes.u8"));

  const ColourCoded coded =
      analysis.Code({Coder::kJpeg, picture.quality, subsampling, picture.keep, false});
  std::ostringstream luma;
  std::ostringstream chroma;
  for (int i = 0; i < 64; ++i) {
    luma << (i ? " " : "") << coded.quantized.lumaTable[i];
    chroma << (i ? " " : "") << coded.quantized.chromaTable[i];
  }
  EXPECT_EQ(lines[1], luma.str());
  EXPECT_EQ(lines[2], chroma.str());
  for (int c = 0; c < 3; ++c) {
    const auto& blocks = coded.quantized.blocks[static_cast<std::size_t>(c)];
    const std::vector<std::uint8_t> theirs = ReadBytes(dir_ / Named("q", c, ".i16"));
    const std::vector<std::uint8_t> ties = ReadBytes(dir_ / Named("q", c, ".ties"));
    ASSERT_EQ(theirs.size(), blocks.size() * 128);
    std::size_t wrong = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t k = b * 64 + i;
        // The oracle's values are 16-bit, low byte first. Bytes FB FF join to 65531, and the cast
        // to a signed 16-bit value makes that -5.
        const auto q = static_cast<std::int16_t>(theirs[2 * k] | theirs[2 * k + 1] << 8);
        if (std::abs(blocks[b][i] - q) > (ties[k] ? 1 : 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u) << "plane " << c;
    // Must come before the "rebuild" run, which takes these files from the folder. The blocks go
    // out as they lie in memory, which matches the q files only while a block is 64 packed 16-bit
    // values on a little-endian machine.
    WriteBytes(dir_ / Named("ours", c, ".i16"), blocks.data(),
               blocks.size() * sizeof(QuantizedBlock));
  }

  // Rebuilt from our values: the planes, and the picture from them.
  RunOracle({"rebuild", (dir_ / "area.ppm").string(), std::to_string(picture.quality), sub,
             dir_.string()});
  // `coded.planes` holds the planes decoded from the quantized values, unlike `planes` above,
  // which holds the source's. They are joined in component order, as the oracle's file is.
  std::vector<std::uint8_t> rebuilt;
  for (int c = 0; c < 3; ++c) {
    const auto& levels = coded.planes.plane(c).levels;
    rebuilt.insert(rebuilt.end(), levels.begin(), levels.end());
  }
  const std::vector<std::uint8_t> theirs = ReadBytes(dir_ / "rebuilt.u8");
  const std::vector<std::uint8_t> ties = ReadBytes(dir_ / "rebuilt.ties");
  ASSERT_EQ(theirs.size(), rebuilt.size());
  ASSERT_EQ(ties.size(), rebuilt.size());
  ExpectSameUpToTies(rebuilt.data(), theirs.data(), ties.data(), rebuilt.size(), "planes");
  const std::vector<std::uint8_t> rgb = Interleaved(coded.rebuilt);
  const std::vector<std::uint8_t> theirRgb = ReadBytes(dir_ / "rebuilt.rgb");
  const std::vector<std::uint8_t> pixelTies = ReadBytes(dir_ / "rebuilt-rgb.ties");
  ASSERT_EQ(theirRgb.size(), rgb.size());
  std::vector<std::uint8_t> rgbTies(rgb.size());
  // The oracle flags ties per pixel, so one flag serves three samples: samples 3, 4 and 5 all take
  // the flag of pixel 1.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgbTies[i] = pixelTies[i / 3];
  // A tie one level off in a plane moves R, G or B by up to 1.772 levels, which rounds to 2.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    if (std::abs(int(rgb[i]) - int(theirRgb[i])) > (rgbTies[i] ? 2 : 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << "picture";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColourOracle, ::testing::ValuesIn(Params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           // Picture and subsampling together keep each name unique, which gtest
                           // requires within a suite.
                           return std::string(info.param.picture.name) + "_" +
                                  std::string(SubsamplingName(info.param.subsampling));
                         });

class ColourFiles : public test::TempFolderTest {};

// Our files in Pillow: three components with our sampling factors and both tables, decoded close
// to our picture (Pillow interpolates chroma where we repeat it); and libjpeg-turbo reads our
// quantized values back.
TEST_F(ColourFiles, OpenInPillowWithOurFactorsAndTables) {
  for (const Case& picture : kCases) {
    const ColourAnalysis analysis(ReadColourArea(
        LoadPicture(std::string(ZONAL_TEST_DATA) + "/" + picture.file), picture.whole));
    for (const Subsampling s : kSubsamplings) {
      SCOPED_TRACE(std::string(picture.name) + " " + std::string(SubsamplingName(s)));
      const ColourCoded coded = analysis.Code({Coder::kJpeg, 75, s, kAllCoefficients, false});
      WriteBytes(dir_ / "ours.jpg", coded.file.data(), coded.file.size());
      const std::vector<std::string> lines =
          RunOracle({"pillow", (dir_ / "ours.jpg").string(), (dir_ / "decoded.rgb").string()});
      ASSERT_EQ(lines.size(), 6u);
      // RGB is expected for the grey picture too: its file still carries three components.
      EXPECT_EQ(lines[0], std::to_string(coded.rebuilt.width) + " " +
                              std::to_string(coded.rebuilt.height) + " RGB");
      // Each component line reads id, horizontal factor, vertical factor, quantization table. With
      // both factors 2 the first line is "1 2 2 0"; the two chroma components stay at 1 × 1 and
      // share table 1.
      EXPECT_EQ(lines[1], "1 " + std::to_string(HorizontalFactor(s)) + " " +
                              std::to_string(VerticalFactor(s)) + " 0");
      EXPECT_EQ(lines[2], "2 1 1 1");
      EXPECT_EQ(lines[3], "3 1 1 1");
      std::ostringstream luma;
      std::ostringstream chroma;
      for (int i = 0; i < 64; ++i) {
        luma << (i ? " " : "") << coded.quantized.lumaTable[i];
        chroma << (i ? " " : "") << coded.quantized.chromaTable[i];
      }
      EXPECT_EQ(lines[4], luma.str());
      EXPECT_EQ(lines[5], chroma.str());
      // 35 dB allows a mean squared error of about 20.6, or roughly 4.5 levels root mean square,
      // which leaves room for the different chroma upsampling.
      EXPECT_GE(Psnr(Interleaved(coded.rebuilt), ReadBytes(dir_ / "decoded.rgb")), 35.0);

      const JpegComponents read = ReadJpegComponents(coded.file);
      EXPECT_TRUE(read.jfif);
      ASSERT_EQ(read.components.size(), 3u);
      for (int c = 0; c < 3; ++c) {
        const JpegComponent& component = read.components[static_cast<std::size_t>(c)];
        // The file's grid and ours may have different widths, so each side is indexed with its
        // own. With 5 blocks across in the file and 6 in ours, column 2 of row 1 is block 7 there
        // and block 8 here. The loops run over the file's grid.
        const int across = coded.planes.plane(c).blocksAcross();
        for (int by = 0; by < component.blocksDown; ++by) {
          for (int bx = 0; bx < component.blocksAcross; ++bx) {
            ASSERT_EQ(component.blocks[static_cast<std::size_t>(by * component.blocksAcross + bx)],
                      coded.quantized.blocks[static_cast<std::size_t>(c)]
                                            [static_cast<std::size_t>(by * across + bx)]);
          }
        }
      }
    }
  }
}

// The libjpeg coder is libjpeg-turbo's compressor as Pillow drives it: Pillow's own save of the
// same picture decodes to the same pixels, and its file differs only in its header's bytes.
TEST_F(ColourFiles, LibjpegCoderIsPillowsSave) {
  for (const Case& picture : kCases) {
    const RgbArea area = ReadColourArea(
        LoadPicture(std::string(ZONAL_TEST_DATA) + "/" + picture.file), picture.whole);
    WritePpm(dir_ / "area.ppm", area);
    const ColourAnalysis analysis(area);
    for (const Subsampling s : kSubsamplings) {
      // Covers coarse, middling and fine quantization, since the table scaling differs below and
      // above quality 50.
      for (const int quality : {10, 75, 95}) {
        SCOPED_TRACE(std::string(picture.name) + " " + std::string(SubsamplingName(s)) + " Q" +
                     std::to_string(quality));
        const ColourCoded coded =
            analysis.Code({Coder::kLibjpeg, quality, s, kAllCoefficients, false});
        const std::vector<std::string> lines =
            RunOracle({"save", (dir_ / "area.ppm").string(), std::to_string(quality),
                       std::string(SubsamplingName(s)), (dir_ / "pillow.jpg").string(),
                       (dir_ / "pillow.rgb").string()});
        ASSERT_EQ(lines.size(), 1u);
        // The oracle prints the size of Pillow's file. Our size is cast to a signed type before
        // subtracting, so that a larger file on our side gives a small negative difference instead
        // of wrapping round.
        EXPECT_LE(std::abs(std::stol(lines[0]) - static_cast<long>(coded.file.size())), 20);
        // No tie allowance here, unlike the comparison with the numerical model: the pixels must
        // match exactly.
        EXPECT_EQ(Interleaved(coded.rebuilt), ReadBytes(dir_ / "pillow.rgb"));
      }
    }
  }
}

}  // namespace
}  // namespace zonal
