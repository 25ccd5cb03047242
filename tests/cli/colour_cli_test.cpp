// zonal-cli --colour as a user runs it: its usage errors, its files and pictures beside the core's
// and its --report row worked out here from the pictures it wrote, and the table of
// --rd --colour.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "colour/colour_coders.h"
#include "colour/ycbcr.h"
#include "io/load.h"
#include "ssim_oracle.h"
#include "test_pictures.h"

namespace zonal {
namespace {

using test::ReadBytes;

// Runs zonal-cli through the fixture and compares what it prints and writes with expected values.
// One test feeds it refused option sets and checks status, message and folder; the next codes
// pictures with the core library, compares the files byte for byte or level by level, then
// recomputes the report row from those files; the last walks the whole --rd table and ties two of
// its rows to single --report runs. Printed tables pass through Lines and then Fields, so every
// check on a row addresses its columns by position.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // An empty field between two tabs is kept, but an empty one after a final tab is not: "a\t\tb"
  // gives three fields, "a\t" only one. A row whose last column came out blank would therefore
  // fail the size checks of 9.
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// The newline that ends the text adds no empty last line, so a header and one row count as 2
// whether or not the output ends in a newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char kColourHeader[] =
    "coder\tparameter\tsubsampling\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\tpsnr_y_db";

// Each case must stop with status 2, nothing on standard output, and its own message followed by
// the usage line on standard error. Messages are compared in full, so rewording one in the tool
// means rewording it here.
TEST_F(CliTest, ColourUsageErrors) {
  // The input is a real picture, so a refusal can't be put down to a missing file. It is also the
  // one entry the folder check at the end allows.
  Save("in.bmp", test::Smooth(16, 16, 11));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--colour", "in.bmp", "o.png"}, "--colour goes with --coder jpeg or libjpeg, or --rd"},
      {{"--colour", "--sweep", "in.bmp"}, "--colour goes with --coder jpeg or libjpeg, or --rd"},
      {{"--colour", "--transform", "dft", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.png"},
       "--colour codes with the JPEG coders (--coder jpeg or libjpeg, or --rd); the block methods "
       "read one grey channel, so it takes no --transform or --select"},
      {{"--colour", "--select", "zigzag", "--keep", "3", "in.bmp", "o.png"},
       "--colour codes with the JPEG coders (--coder jpeg or libjpeg, or --rd); the block methods "
       "read one grey channel, so it takes no --transform or --select"},
      {{"--colour", "--coder", "allocation", "--budget", "8", "in.bmp", "o.png"},
       "--colour goes with --coder jpeg or libjpeg: allocation codes one grey channel, with no "
       "colour file to write"},
      {{"--colour", "--channel", "red", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.png"},
       "--colour codes red, green and blue as luma and chroma; it takes no --channel"},
      {{"--rd", "--colour", "--channel", "luma", "in.bmp"},
       "--colour codes red, green and blue as luma and chroma; it takes no --channel"},
      {{"--subsampling", "420", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.png"},
       "--subsampling goes with --colour"},
      {{"--colour", "--subsampling", "411", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.png"},
       "--subsampling must be 444, 422 or 420, not \"411\""},
      {{"--rd", "--colour", "--subsampling", "444", "in.bmp"},
       "--rd --colour goes through every subsampling; it takes no --subsampling"},
      {{"--rd", "--colour", "--quality", "50", "in.bmp"},
       "--rd --colour goes through every quality and has no zone rows; it takes no --quality"},
      {{"--rd", "--colour", "in.bmp", "o.png"}, "--rd writes no picture; it takes no OUTPUT"},
      {{"--colour", "--coder", "jpeg", "in.bmp", "o.png"},
       "--coder jpeg needs --quality Q (1 to 100)"},
      {{"--colour", "--coder", "libjpeg", "--quality", "5", "--zone", "3", "in.bmp", "o.png"},
       "--zone goes with --coder jpeg (or the zonal filter), not with --coder libjpeg"},
      {{"--colour", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.gif"},
       "OUTPUT \"o.gif\" is no type zonal-cli writes: name it .jpg or .jpeg for the JPEG file "
       "(jpeg, libjpeg), .png, .bmp or .dib for the rebuilt picture, or - for a PNG on standard "
       "output"},
      {{"--colour=1", "--coder", "jpeg", "--quality", "5", "in.bmp", "o.png"},
       "option --colour takes no value"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "");
    // Only the start is compared: the message must come first and the usage line right after it,
    // while further text may follow.
    EXPECT_TRUE(run.err.starts_with("zonal-cli: " + c.message + "\n" + kUsageLine)) << run.err;
  }
  // Checked once after all the cases: had any refused run left an o.png, an o.gif or a temporary
  // file, the listing would hold more than in.bmp. With a single expected entry, the unspecified
  // order of directory iteration doesn't matter.
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
            std::vector<std::filesystem::path>{Path("in.bmp")});
}

// An 8-bit RGB PNG zonal-cli wrote (colour type 2, even for a grey picture), as an area.
RgbArea LoadRgbPng(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  EXPECT_GT(bytes.size(), 25u);
  // EXPECT_GT records a failure but doesn't return, so this guard keeps a short file from being
  // indexed past its end. The offsets follow from the PNG layout: 8 bytes of signature, 4 of
  // length, 4 of chunk type, 4 of width and 4 of height put the bit depth at 24 and the colour
  // type at 25.
  if (bytes.size() > 25) {
    EXPECT_EQ(bytes[24], 8) << path;
    EXPECT_EQ(bytes[25], 2) << path;
  }
  std::string error;
  const std::optional<testing::PngImage> png = testing::ReadPng(path, &error);
  EXPECT_TRUE(png.has_value()) << error;
  RgbArea area;
  // The failure is already recorded above; ASSERT can't be used here because it needs a function
  // returning void.
  if (!png) return area;
  area.width = png->width;
  area.height = png->height;
  // Width and height have to be set before this, as the pixel count that sizes the channels
  // depends on them.
  for (auto& channel : area.channels) channel.resize(area.pixels());
  for (std::size_t i = 0; i < area.pixels(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      area.channels[c][i] = static_cast<std::uint8_t>(png->pixels[i][c]);
    }
  }
  return area;
}

// The files are the core's, and --report's row follows from the picture written and the file:
// its bytes, MSE and PSNR over the three channels, the PSNR of the luma, and the mean of the three
// channels' SSIM as scikit-image measures them.
TEST_F(CliTest, ColourFilesAndReport) {
  std::filesystem::copy_file(ZONAL_TEST_DATA "/jpeg/testorig.jpg", Path("photo.jpg"));
  // 30 × 20 is no multiple of 8 either way, so the last blocks across and down are only partly
  // covered. The levels wrap at 256, which gives sharp edges: x = 6 in the top row is 222, x = 7
  // is 259 − 256 = 3.
  Picture grey(30, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x)
      grey.setPixel(x, y, Grey(static_cast<std::uint8_t>(x * 37 + y * 11)));
  }
  Save("grey.bmp", grey);
  // `whole` and `settings` restate `options` for the core and must be changed together with them.
  // Where an option is left out, as --subsampling is in the first case, the comparison also checks
  // that the tool and ColourSettings have the same default.
  const struct {
    std::vector<std::string> options;
    std::string picture;
    bool whole;
    ColourSettings settings;
  } cases[] = {
      {{"--coder", "jpeg", "--quality", "75"}, "photo.jpg", false, {Coder::kJpeg, 75}},
      {{"--coder", "jpeg", "--quality", "40", "--subsampling", "444", "--zone", "3", "--whole"},
       "photo.jpg",
       true,
       {Coder::kJpeg, 40, Subsampling::k444, ZoneMask(3)}},
      {{"--coder", "libjpeg", "--quality", "60", "--subsampling", "422", "--whole", "--optimize"},
       "photo.jpg",
       true,
       {Coder::kLibjpeg, 60, Subsampling::k422, kAllCoefficients, true}},
      {{"--coder", "jpeg", "--quality", "90", "--whole"}, "grey.bmp", true, {Coder::kJpeg, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const RgbArea source = ReadColourArea(LoadPicture(Path(c.picture)), c.whole);
    const ColourAnalysis analysis(source);
    const ColourCoded coded = analysis.Code(c.settings);
    std::vector<std::string> args = c.options;
    // The order matters to the edits below: the output name is last, the picture second to last
    // and --report third to last.
    args.insert(args.end(), {"--colour", "--report", c.picture, "o.jpg"});
    const RunResult run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(Path("o.jpg")), coded.file);
    args.back() = "o.png";
    args.erase(args.end() - 3);  // no --report
    RunOk(args);
    const RgbArea png = LoadRgbPng(Path("o.png"));
    // PNG stores levels without loss, so the picture must equal the core's rebuilt one exactly,
    // with no tolerance.
    EXPECT_EQ(png.channels, coded.rebuilt.channels);
    args.back() = "o.bmp";
    RunOk(args);
    EXPECT_EQ(FromPicture(Load("o.bmp")).channels, coded.rebuilt.channels);
    args.back() = "-";  // the same PNG on standard output
    const RunResult piped = RunPiped(args, {});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The captured output is made of char; converting it to bytes first lets values above 127
    // compare equal to those read from the file.
    EXPECT_EQ(std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()),
              ReadBytes(Path("o.png")));

    // `run` is still the first run, the only one with --report. It wrote o.jpg, so the size comes
    // from that file, while the quality figures are worked out from o.png, already checked to hold
    // the same rebuilt levels.
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kColourHeader);
    const std::vector<std::string> row = Fields(lines[1]);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[0], std::string(CoderName(c.settings.coder)));
    EXPECT_EQ(row[1], std::to_string(c.settings.quality));
    EXPECT_EQ(row[2], std::string(SubsamplingName(c.settings.subsampling)));
    const auto bytes = ReadBytes(Path("o.jpg")).size();
    EXPECT_EQ(row[3], std::to_string(bytes));
    // Bits per source pixel, not per sample: 10,000 bytes over 160,000 pixels would be 0.5.
    EXPECT_NEAR(std::stod(row[4]), 8.0 * double(bytes) / double(source.pixels()), 1e-4);
    double sum = 0;
    double lumaSum = 0;
    for (std::size_t i = 0; i < source.pixels(); ++i) {
      // Luma is rounded to a whole level in each picture before the difference is taken. Pure
      // green, for example, gives (587 · 255 + 500) / 1000 = 150.185, so 150. The weights are kept
      // as whole thousandths so that the sum is exact in a double.
      double lumaOf[2];
      for (int k = 0; k < 2; ++k) {
        const RgbArea& a = k == 0 ? source : png;
        // Y = 0.299 R + 0.587 G + 0.114 B, rounded halves up.
        lumaOf[k] = std::floor((299.0 * a.channels[0][i] + 587.0 * a.channels[1][i] +
                                114.0 * a.channels[2][i] + 500.0) /
                               1000.0);
      }
      lumaSum += (lumaOf[0] - lumaOf[1]) * (lumaOf[0] - lumaOf[1]);
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const double d = double(source.channels[ch][i]) - double(png.channels[ch][i]);
        sum += d * d;
      }
    }
    // The mean runs over samples, three to a pixel: an error of 3 in one channel of every pixel
    // gives 9 / 3 = 3.
    const double mse = sum / double(3 * source.pixels());
    EXPECT_NEAR(std::stod(row[5]), mse, 1e-6);
    // There is no branch for an MSE of 0 here, so every case has to lose something in at least one
    // channel.
    EXPECT_NEAR(std::stod(row[6]), 10 * std::log10(255.0 * 255.0 / mse), 1e-4);
    const double lumaMse = lumaSum / double(source.pixels());
    // Rounding can hide small channel errors from the luma, so its MSE may be 0 while the one
    // above is not. The text is compared then, because EXPECT_NEAR fails on two infinities: their
    // difference is not a number.
    if (lumaMse == 0) {
      EXPECT_EQ(row[8], "inf");
    } else {
      EXPECT_NEAR(std::stod(row[8]), 10 * std::log10(255.0 * 255.0 / lumaMse), 1e-4);
    }
    // Without the oracle the SSIM column goes unchecked and the rest of the row still counts. With
    // it, one figure comes back per channel pair, and the row must hold their plain mean.
    if (test::OracleAvailable()) {
      std::vector<std::pair<test::GreyPicture, test::GreyPicture>> pairs;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        pairs.push_back({{source.width, source.height, source.channels[ch]},
                         {png.width, png.height, png.channels[ch]}});
      }
      const std::vector<double> ssim = test::OracleSsim(dir_, pairs);
      ASSERT_EQ(ssim.size(), 3u);
      EXPECT_NEAR(std::stod(row[7]), (ssim[0] + ssim[1] + ssim[2]) / 3, 1e-6);
    }
  }
}

// The table: jpeg, then libjpeg, each at 444, 422 and 420 for Q = 1 … 100; each row the one
// --report gives; and on the test photographs 4:2:0 always costs fewer bytes than 4:4:4.
TEST_F(CliTest, ColourRdTable) {
  for (const char* name : {"colour/astronaut-400.bmp", "colour/coffee-400.bmp"}) {
    SCOPED_TRACE(name);
    const std::string picture = std::string(ZONAL_TEST_DATA) + "/" + name;
    const RunResult run = Run({"--rd", "--colour", picture});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // One header and 2 coders × 3 subsamplings × 100 qualities. This has to be an ASSERT, since
    // the loops below index the lines without looking at the size again.
    ASSERT_EQ(lines.size(), 601u);
    EXPECT_EQ(lines[0], kColourHeader);
    std::size_t at = 1;
    std::vector<std::vector<std::string>> rows;
    for (const char* coder : {"jpeg", "libjpeg"}) {
      for (const char* sub : {"444", "422", "420"}) {
        for (int q = 1; q <= 100; ++q) {
          const std::vector<std::string> row = Fields(lines[at++]);
          ASSERT_EQ(row.size(), 9u);
          EXPECT_EQ(row[0], coder);
          EXPECT_EQ(row[1], std::to_string(q));
          EXPECT_EQ(row[2], sub);
          rows.push_back(row);
        }
      }
    }
    for (std::size_t coder = 0; coder < 2; ++coder) {
      for (std::size_t q = 0; q < 100; ++q) {
        // `rows` has no header, so a row sits at coder · 300 + subsampling · 100 + (Q − 1), with
        // 420 third, hence the 200. For libjpeg at Q = 75 the pair is rows 374 and 574.
        const auto& r444 = rows[coder * 300 + q];
        const auto& r420 = rows[coder * 300 + 200 + q];
        EXPECT_LT(std::stoull(r420[3]), std::stoull(r444[3])) << r420[0] << " Q" << q + 1;
      }
    }
    // `index` counts without the header: jpeg, 422, Q 50 is 0 + 100 + 49 = 149, and libjpeg, 420,
    // Q 75 is 300 + 200 + 74 = 574. It must be recomputed if the coder, quality or subsampling
    // beside it changes.
    for (const auto& [coder, q, sub, index] :
         {std::tuple{"jpeg", "50", "422", 149}, std::tuple{"libjpeg", "75", "420", 574}}) {
      const RunResult one = Run({"--coder", coder, "--quality", q, "--colour", "--subsampling", sub,
                                 "--report", picture});
      ASSERT_EQ(one.status, 0) << one.err;
      // The whole line is compared as text, so the two modes must agree in number formatting as
      // well as in value. The 1 added to the index steps over the header, and at(1) throws if the
      // report has no row.
      EXPECT_EQ(Lines(one.out).at(1), lines[static_cast<std::size_t>(index) + 1]);
    }
  }
}

}  // namespace
}  // namespace zonal
