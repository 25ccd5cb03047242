// The zonal-cli program as a user runs it: its pictures against the core's passes, its figures
// against figures computed here from the pictures it wrote, and every way a run can fail.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "cli_fixture.h"
#include "coding/coders.h"
#include "coding/jpeg_file.h"
#include "filter/dct.h"
#include "filter/whole_pass.h"
#include "format_files.h"
#include "io/bmp.h"
#include "io/bmp_write.h"
#include "isa/isa.h"
#include "methods/methods.h"
#include "png_reader.h"
#include "ssim_oracle.h"
#include "test_files.h"
#include "test_pictures.h"
#include "threads/threads.h"

namespace zonal {
namespace {

using test::ReadBytes;
using test::WriteBytes;

Picture GreyOfRed(const Picture& picture) {
  Picture grey(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) grey.setPixel(x, y, Grey(RedOf(picture.pixel(x, y))));
  }
  return grey;
}

Picture WholeResult(const Picture& source, std::int32_t n) {
  test::CollectedRows rows(source.width(), source.height());
  test::NoProgress progress;
  RunWholePass(source, n, rows, progress);
  return rows.result;
}

// The error picture of `result` against `source` (grey levels, the same size): mid-grey plus four
// times the difference, clamped.
Picture ErrorPicture(const Picture& source, const Picture& result) {
  Picture error(result.width(), result.height());
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) {
      const int level = 128 + 4 * (RedOf(result.pixel(x, y)) - RedOf(source.pixel(x, y)));
      error.setPixel(x, y, Grey(static_cast<std::uint8_t>(std::clamp(level, 0, 255))));
    }
  }
  return error;
}

// Grey levels, width × height, rows from the top, as a grey picture.
Picture GreyPicture(const std::vector<std::uint8_t>& levels, int width, int height) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y, Grey(levels[static_cast<std::size_t>(y) * width + x]));
    }
  }
  return picture;
}

TEST_F(CliTest, ZoneFourteenReproducesTheRedChannel) {
  const Picture square = test::RandomColours(400, 400, 1);
  Save("square.bmp", square);
  RunOk({"--zone", "14", "square.bmp", "out.bmp"});
  EXPECT_EQ(Load("out.bmp"), GreyOfRed(square));

  // The same with the default zone, over a whole picture that is no multiple of 8.
  const Picture odd = test::RandomColours(37, 29, 2);
  Save("odd.bmp", odd);
  RunOk({"--whole", "odd.bmp", "odd-out.bmp"});
  EXPECT_EQ(Load("odd-out.bmp"), GreyOfRed(odd));
}

TEST_F(CliTest, OutputIsTheWindowsResultBitForBit) {
  const struct {
    Picture source;
    std::vector<std::string> zoneArgs;
    std::int32_t zone;
  } cases[] = {
      {test::RandomColours(123, 77, 3), {"--zone", "1"}, 1},  // white beyond the picture
      {test::Smooth(640, 480, 4), {"--zone=3"}, 3},           // only the top-left 400 × 400
      {test::Smooth(400, 400, 5), {"--zone", "-2"}, -2},      // nothing kept: all black
      {test::Smooth(400, 400, 5), {"--zone=+2147483647"}, 2147483647},
      {Picture(), {"--zone", "6"}, 6},  // an empty picture: all white
  };
  for (const auto& c : cases) {
    if (c.source.empty()) {
      WriteBytes(Path("in.bmp"), {});  // a zero-byte file holds the empty picture
    } else {
      Save("in.bmp", c.source);
    }
    std::vector<std::string> args = c.zoneArgs;
    args.insert(args.end(), {"in.bmp", "out.bmp"});
    RunOk(args);
    EXPECT_EQ(ReadBytes(Path("out.bmp")), EncodeBmp24(test::WindowResult(c.source, c.zone)))
        << c.zoneArgs.back();
  }
}

TEST_F(CliTest, WholeOnAPictureThatIsNoMultipleOfEight) {
  const Picture source = test::Smooth(37, 29, 6);
  Save("in.bmp", source);
  // Quiet on standard error: it is no terminal here.
  RunOk({"--whole", "--zone", "2", "--error", "error.bmp", "in.bmp", "out.bmp"});
  const Picture result = Load("out.bmp");
  EXPECT_EQ(result, WholeResult(source, 2));
  // The error picture is the whole picture's, as large as it.
  EXPECT_EQ(Load("error.bmp"), ErrorPicture(GreyOfRed(source), result));
  // The last column and row are filtered with their padding, not left as they were.
  EXPECT_NE(result, GreyOfRed(source));
}

// A whole picture going to PNG files without figures is read, filtered and written at the same
// time; its files are byte for byte those of the run that prints figures (which writes them once
// the pass is over), on one thread or three, to a file or standard output, for a JPEG (whole or
// cut short), a PNG and a BMP, with the red component or the luma.
TEST_F(CliTest, WholeToPngAsItReadsWritesTheSameFiles) {
  std::filesystem::copy_file(ZONAL_TEST_DATA "/jpeg/testorig.jpg", Path("photo.jpg"));
  std::filesystem::copy_file(ZONAL_TEST_DATA "/pngsuite/basn2c08.png", Path("colours.png"));
  const std::vector<std::uint8_t> cut = ReadBytes(ZONAL_TEST_DATA "/formats/cut-source.jpg");
  WriteBytes(Path("cut.jpg"), {cut.begin(), cut.end() - 200});
  Save("odd.bmp", test::RandomColours(37, 29, 8));
  for (const char* input : {"photo.jpg", "cut.jpg", "colours.png", "odd.bmp"}) {
    for (const std::vector<std::string>& method :
         {std::vector<std::string>{"--zone", "3"},
          std::vector<std::string>{"--channel", "luma", "--zone", "1"}}) {
      std::vector<std::string> buffered = method;
      buffered.insert(buffered.end(),
                      {"--whole", "--report", "--error", "want-error.png", input, "want.png"});
      RunOk(buffered);
      for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string(input) + " " + method[1] + ", threads " + threads);
        RunSettings settings;
        settings.threads = threads;
        std::vector<std::string> args = method;
        args.insert(args.end(), {"--whole", "--error", "error.png", input, "out.png"});
        const RunResult run = Run(args, settings);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadBytes(Path("out.png")), ReadBytes(Path("want.png")));
        EXPECT_EQ(ReadBytes(Path("error.png")), ReadBytes(Path("want-error.png")));
        settings.stdoutPath = Path("piped.png");
        args = method;
        args.insert(args.end(), {"--whole", input, "-"});
        EXPECT_EQ(Run(args, settings).status, 0);
        EXPECT_EQ(ReadBytes(Path("piped.png")), ReadBytes(Path("want.png")));
      }
    }
  }
  // More threads asked for than the one processor the run may use: the same file, no complaint.
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  RunSettings settings;
  settings.threads = "4";
  const RunResult pinned = Run({"--whole", "--zone", "3", "photo.jpg", "pinned.png"}, settings);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned.status, 0);
  EXPECT_EQ(pinned.err, "");
  RunOk({"--whole", "--zone", "3", "--report", "photo.jpg", "want.png"});
  EXPECT_EQ(ReadBytes(Path("pinned.png")), ReadBytes(Path("want.png")));
  EXPECT_TRUE(HiddenEntries().empty());
}

// A PNG that fills the disk while it is being written: the run stops with the writer's error, the
// file it would replace stays as it was, and no temporary file is left behind.
TEST_F(CliTest, WholeToPngThatCannotBeWrittenLeavesTheOldFile) {
  Save("big.bmp", test::RandomColours(640, 960, 9));  // its PNG takes some 600 KB
  WriteBytes(Path("out.png"), {1, 2, 3});
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    RunSettings settings;
    settings.fileSizeLimit = 100000;
    settings.threads = threads;
    const RunResult run = Run({"--whole", "--zone", "4", "big.bmp", "out.png"}, settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zonal-cli: cannot write \"out.png\": File too large\n");
    EXPECT_EQ(ReadBytes(Path("out.png")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(HiddenEntries().empty());
  }
}

// On a terminal, --whole shows how far it is on standard error and wipes the line at the end.
TEST_F(CliTest, ProgressShowsOnATerminal) {
  Save("tall.bmp", test::Smooth(16, 800, 17));  // 100 rows of blocks
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string side = ::ptsname(terminal);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int err = ::open(side.c_str(), O_RDWR);
    const int out = ::open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    const char* argv[] = {ZONAL_CLI_PATH, "--whole", "tall.bmp", "out.bmp", nullptr};
    ::execv(ZONAL_CLI_PATH, const_cast<char**>(argv));
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, got);
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(shown.starts_with("\rzonal-cli: 1%\rzonal-cli: 2%")) << shown;
  EXPECT_NE(shown.find("\rzonal-cli: 100%"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("%\r                \r")) << shown;
}

TEST_F(CliTest, EmptyPictureHasNoWholeToProcess) {
  WriteBytes(Path("empty.bmp"), {});
  const RunResult run = Run({"--whole", "empty.bmp", "out.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zonal-cli: \"empty.bmp\" holds an empty picture; --whole has nothing to do\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out.bmp")));
}

struct FigureRow {
  std::int32_t zone;
  int kept;
  double mse;
  std::string psnr;
  std::string ssim;
};

std::vector<FigureRow> ParseFigures(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "zone\tkept\tmse\tpsnr_db\tssim");
  std::vector<FigureRow> rows;
  while (std::getline(in, line)) {
    FigureRow row{};
    char psnr[32] = {};
    char ssim[32] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%lf\t%31s\t%31s", &row.zone, &row.kept, &row.mse,
                          psnr, ssim),
              5)
        << line;
    row.psnr = psnr;
    row.ssim = ssim;
    rows.push_back(row);
  }
  return rows;
}

TEST_F(CliTest, SweepFiguresMatchFiguresComputedFromTheWrittenPictures) {
  // Narrower than the area and taller: the area's white part and its cropping both count.
  const Picture source = test::Smooth(300, 403, 7);
  Save("in.bmp", source);
  const int kept[] = {1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63, 64};

  for (const bool whole : {false, true}) {
    std::vector<std::string> args = {"--sweep", "in.bmp"};
    if (whole) args.insert(args.begin(), "--whole");
    const RunResult sweep = Run(args);
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const std::vector<FigureRow> rows = ParseFigures(sweep.out);
    ASSERT_EQ(rows.size(), 15u);
    std::vector<std::pair<test::GreyPicture, test::GreyPicture>> pairs;  // for scikit-image

    for (std::int32_t n = 0; n <= 14; ++n) {
      std::vector<std::string> one = {"--zone", std::to_string(n), "in.bmp", "out.bmp"};
      if (whole) one.insert(one.begin(), "--whole");
      RunOk(one);
      const Picture result = Load("out.bmp");
      // The processed area: the 400 × 400 square with white beyond the picture, or the picture.
      double squares = 0;
      test::GreyPicture sourceGrey{result.width(), result.height(), {}};
      test::GreyPicture resultGrey = sourceGrey;
      for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
          const int source_level =
              (x < source.width() && y < source.height()) ? RedOf(source.pixel(x, y)) : 255;
          const double d = RedOf(result.pixel(x, y)) - source_level;
          squares += d * d;
          sourceGrey.levels.push_back(static_cast<std::uint8_t>(source_level));
          resultGrey.levels.push_back(RedOf(result.pixel(x, y)));
        }
      }
      pairs.emplace_back(std::move(sourceGrey), std::move(resultGrey));
      const double mse = squares / (double(result.width()) * result.height());
      const FigureRow& row = rows[static_cast<std::size_t>(n)];
      SCOPED_TRACE(std::string(whole ? "whole" : "area") + " N " + std::to_string(n));
      EXPECT_EQ(row.zone, n);
      EXPECT_EQ(row.kept, kept[n]);
      EXPECT_NEAR(row.mse, mse, 5.01e-7);  // printed with 6 decimals
      if (mse == 0) {
        EXPECT_EQ(row.psnr, "inf");
      } else {
        EXPECT_NEAR(std::stod(row.psnr), 10 * std::log10(255.0 * 255.0 / mse), 5e-5);
      }
    }
    // The figures of the lowest zones differ: the sweep is not one row repeated.
    EXPECT_GT(rows[0].mse, rows[3].mse);

    // SSIM as scikit-image computes it from the same pictures (printed with six decimals).
    if (!test::OracleAvailable()) {
      ADD_FAILURE() << "python3-skimage is not installed: SSIM not checked";
      continue;
    }
    const std::vector<double> ssim = test::OracleSsim(dir_, pairs);
    ASSERT_EQ(ssim.size(), 15u) << "the oracle failed";
    for (std::size_t n = 0; n < 15; ++n) {
      SCOPED_TRACE(std::string(whole ? "whole" : "area") + " N " + std::to_string(n));
      EXPECT_NEAR(std::stod(rows[n].ssim), ssim[n], 1e-6) << rows[n].ssim;
    }
    EXPECT_LT(ssim[0], ssim[3]);
    EXPECT_EQ(rows[14].ssim, "1.000000");
  }

  // --report gives the sweep's row for its zone.
  const RunResult report = Run({"--report", "--zone", "4", "in.bmp"});
  ASSERT_EQ(report.status, 0) << report.err;
  const RunResult sweep = Run({"--sweep", "in.bmp"});
  const std::string row4 = sweep.out.substr(sweep.out.find("\n4\t"));
  EXPECT_EQ(report.out, "zone\tkept\tmse\tpsnr_db\tssim" + row4.substr(0, row4.find('\n', 1) + 1));
}

// The methods: each writes the core's picture for it and reports the method table's row; naming
// the default method gives today's picture under the method table's header; --sweep with a method
// and --compare print the core's tables.
TEST_F(CliTest, MethodsGiveTheCoresPicturesAndTables) {
  const Picture source = test::Smooth(300, 403, 8);
  Save("in.bmp", source);
  const struct {
    std::vector<std::string> args;
    Method method;
    std::int32_t parameter;
  } cases[] = {
      {{"--transform", "wht", "--select", "zigzag", "--keep", "10"},
       {Transform::kWht, Rule::kZigzag},
       10},
      {{"--select=largest", "--keep=5"}, {Transform::kDct, Rule::kLargest}, 5},
      {{"--transform", "klt", "--select", "variance"}, {Transform::kKlt, Rule::kVariance}, 64},
      {{"--transform", "dft", "--zone", "2"}, {Transform::kDft, Rule::kZone}, 2},
      {{"--transform", "dct", "--zone", "3"}, {}, 3},
  };
  for (const bool whole : {false, true}) {
    for (const auto& c : cases) {
      std::vector<std::string> args = c.args;
      if (whole) args.push_back("--whole");
      SCOPED_TRACE(::testing::PrintToString(args));
      args.insert(args.end(), {"--report", "--error", "error.png", "in.bmp", "out.png"});
      const RunResult run = Run(args);
      ASSERT_EQ(run.status, 0) << run.err;
      const AreaAnalysis analysis(source, c.method.transform, whole);
      const Picture result = GreyPicture(analysis.Result(c.method.rule, c.parameter),
                                         analysis.width(), analysis.height());
      EXPECT_EQ(LoadGreyPng("out.png"), result);
      // The error picture is the method's, against the area's source.
      EXPECT_EQ(LoadGreyPng("error.png"),
                ErrorPicture(GreyPicture(analysis.source(), analysis.width(), analysis.height()),
                             result));
      const MethodFigures figures = analysis.Figures(c.method.rule, c.parameter);
      EXPECT_EQ(run.out, MethodTable({&figures, 1}));
    }
  }
  // Naming the default method changes the table, not the picture.
  RunOk({"--zone", "3", "in.bmp", "today.png"});
  RunOk({"--transform", "dct", "--select", "zone", "--zone", "3", "in.bmp", "named.png"});
  EXPECT_EQ(ReadBytes(Path("today.png")), ReadBytes(Path("named.png")));

  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "area");
    std::vector<std::string> args = {"--sweep", "--transform", "haar", "--select", "largest"};
    if (whole) args.push_back("--whole");
    args.push_back("in.bmp");
    const RunResult sweep = Run(args);
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(sweep.out,
              MethodTable(AreaAnalysis(source, Transform::kHaar, whole).Sweep(Rule::kLargest)));

    const RunResult compare = Run(whole ? std::vector<std::string>{"--compare", "--whole", "in.bmp"}
                                        : std::vector<std::string>{"--compare", "in.bmp"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    EXPECT_EQ(compare.err, "");
    EXPECT_EQ(compare.out, CompareTable(source, whole));
  }
  // The whole picture (300 × 403) is not the area (400 × 400): the tables differ.
  EXPECT_NE(CompareTable(source, true), CompareTable(source));
}

// SSIM needs its 11 × 11 window to fit in the processed area; where it doesn't (a small picture
// with --whole) the column shows "-", while the 400 × 400 area always has one.
TEST_F(CliTest, SsimNeedsTheWindowToFit) {
  const struct {
    int width, height;
    bool whole;
    bool hasSsim;
  } cases[] = {
      {10, 30, true, false},
      {30, 10, true, false},
      {11, 11, true, true},
      {10, 10, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.whole ? " whole" : " area"));
    Save("in.bmp", test::Smooth(c.width, c.height, 21));
    std::vector<std::string> args = {"--sweep", "in.bmp"};
    if (c.whole) args.insert(args.begin(), "--whole");
    const RunResult sweep = Run(args);
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    for (const FigureRow& row : ParseFigures(sweep.out)) {
      if (c.hasSsim) {
        EXPECT_NE(row.ssim, "-");
        EXPECT_GE(std::stod(row.ssim), 0.0);
      } else {
        EXPECT_EQ(row.ssim, "-");
      }
    }
  }
}

TEST_F(CliTest, ErrorPictureIsMidGreyPlusFourTimesTheError) {
  const Picture source = test::Smooth(250, 410, 8);
  Save("in.bmp", source);
  RunOk({"--zone", "1", "--error", "error.bmp", "in.bmp", "out.bmp"});
  const Picture result = Load("out.bmp");
  const Picture error = Load("error.bmp");
  ASSERT_EQ(error.width(), 400);
  ASSERT_EQ(error.height(), 400);
  int clamped = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const int source_level = (x < 250) ? RedOf(source.pixel(x, y)) : 255;
      const int level = std::clamp(128 + 4 * (RedOf(result.pixel(x, y)) - source_level), 0, 255);
      if (level == 0 || level == 255) ++clamped;
      ASSERT_EQ(error.pixel(x, y), Grey(static_cast<std::uint8_t>(level))) << x << "," << y;
    }
  }
  EXPECT_GT(clamped, 0);  // the picture's hard edges leave errors beyond ±31

  // Without OUTPUT only the error picture is written, the same one.
  RunOk({"--zone", "1", "--error", "error-only.bmp", "in.bmp"});
  EXPECT_EQ(ReadBytes(Path("error-only.bmp")), ReadBytes(Path("error.bmp")));
}

TEST_F(CliTest, OutputMayNameTheInput) {
  const Picture source = test::Smooth(400, 400, 9);
  Save("picture.bmp", source);
  RunOk({"--zone", "3", "picture.bmp", "picture.bmp"});
  EXPECT_EQ(ReadBytes(Path("picture.bmp")), EncodeBmp24(test::WindowResult(source, 3)));
  EXPECT_TRUE(HiddenEntries().empty());
}

TEST_F(CliTest, ArgumentsInAnyOrderAndAfterTheEndOfOptions) {
  const Picture source = test::Smooth(64, 64, 10);
  Save("in.bmp", source);
  Save("-in.bmp", source);
  const struct {
    std::vector<std::string> args;
    std::int32_t zone;
  } cases[] = {
      {{"in.bmp", "out.bmp", "--zone", "3"}, 3},
      {{"in.bmp", "--zone", "4", "out.bmp"}, 4},
      {{"--zone", "+5", "in.bmp", "out.bmp"}, 5},
      {{"--", "-in.bmp", "out.bmp"}, 14},  // after "--" a name may start with "-"
      {{"--zone=0", "--zone", "2", "in.bmp", "out.bmp"}, 2},  // the last --zone counts
  };
  for (const auto& c : cases) {
    RunOk(c.args);
    EXPECT_EQ(ReadBytes(Path("out.bmp")), EncodeBmp24(test::WindowResult(source, c.zone)))
        << c.args[0] << " " << c.args[1];
  }
}

TEST_F(CliTest, UsageErrors) {
  Save("in.bmp", test::Smooth(16, 16, 11));
  const std::string kNotWritable =
      " is no type zonal-cli writes: name it .png, .bmp or .dib, or - for a PNG on standard "
      "output";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no INPUT given"},
      {{"--zone"}, "option --zone needs a value"},
      {{"--zone", "abc", "in.bmp", "o.bmp"}, "--zone needs a whole number, not \"abc\""},
      // int32 ends at 2147483647 and -2147483648
      {{"--zone=2147483648", "in.bmp", "o.bmp"},
       "--zone 2147483648 is out of range (-2147483648 to 2147483647)"},
      {{"--zone", "-2147483649", "in.bmp", "o.bmp"},
       "--zone -2147483649 is out of range (-2147483648 to 2147483647)"},
      {{"--zone", "1.5", "in.bmp", "o.bmp"}, "--zone needs a whole number, not \"1.5\""},
      {{"--zone=", "in.bmp", "o.bmp"}, "--zone needs a whole number, not \"\""},
      {{"--zone", " 3", "in.bmp", "o.bmp"}, "--zone needs a whole number, not \" 3\""},
      {{"--zone", "+-3", "in.bmp", "o.bmp"}, "--zone needs a whole number, not \"+-3\""},
      {{"--bogus", "in.bmp", "o.bmp"}, "unknown option --bogus"},
      {{"-z", "3", "in.bmp", "o.bmp"}, "unknown option -z"},
      {{"--whole=yes", "in.bmp", "o.bmp"}, "option --whole takes no value"},
      {{"--error"}, "option --error needs a value"},
      {{"in.bmp"}, "nothing to do: give OUTPUT, --report or --error FILE"},
      {{"in.bmp", "o.bmp", "third.bmp"},
       "too many arguments: \"third.bmp\" after INPUT and OUTPUT"},
      {{"--sweep"}, "no INPUT given"},
      {{"--sweep", "--zone", "3", "in.bmp"}, "--sweep goes through every zone; it takes no --zone"},
      {{"--sweep", "--report", "in.bmp"}, "--sweep already reports; it takes no --report"},
      {{"--sweep", "--error", "e.bmp", "in.bmp"}, "--sweep writes no picture; it takes no --error"},
      {{"--sweep", "in.bmp", "o.bmp"}, "--sweep writes no picture; it takes no OUTPUT"},
      {{"--error", "o.bmp", "in.bmp", "o.bmp"}, "OUTPUT and --error name the same file"},
      // The same file under another spelling is found once the names are resolved.
      {{"--error", "./o.bmp", "in.bmp", "o.bmp"}, "OUTPUT and --error name the same file"},
      // JPEG is read but never written.
      {{"in.bmp", "o.jpg"}, "OUTPUT \"o.jpg\"" + kNotWritable},
      {{"in.bmp", "o"}, "OUTPUT \"o\"" + kNotWritable},                  // no extension, no type
      {{"in.bmp", "o.png.gif"}, "OUTPUT \"o.png.gif\"" + kNotWritable},  // the last one counts
      {{"--error", "e.tiff", "in.bmp", "o.bmp"}, "--error \"e.tiff\"" + kNotWritable},
      {{"--error", "-", "in.bmp", "-"}, "OUTPUT and --error name the same file"},
      // The figures and the picture would be mixed up in one stream.
      {{"--report", "in.bmp", "-"},
       "--report and a picture on standard output (-) can't both go there"},
      {{"--report", "--error", "-", "in.bmp"},
       "--report and a picture on standard output (-) can't both go there"},
      // Methods: unknown names, K out of range, and N or K with the wrong rule.
      {{"--transform", "dst", "in.bmp", "o.bmp"},
       "--transform must be dct, dft, wht, haar or klt, not \"dst\""},
      {{"--transform=DCT", "in.bmp", "o.bmp"},
       "--transform must be dct, dft, wht, haar or klt, not \"DCT\""},
      {{"--select", "random", "in.bmp", "o.bmp"},
       "--select must be zone, zigzag, variance or largest, not \"random\""},
      {{"--select", "zigzag", "--keep", "65", "in.bmp", "o.bmp"},
       "--keep needs a whole number from 0 to 64, not \"65\""},
      {{"--select", "largest", "--keep=-1", "in.bmp", "o.bmp"},
       "--keep needs a whole number from 0 to 64, not \"-1\""},
      {{"--select", "variance", "--keep", "ten", "in.bmp", "o.bmp"},
       "--keep needs a whole number from 0 to 64, not \"ten\""},
      {{"--keep", "10", "in.bmp", "o.bmp"},
       "--keep goes with --select zigzag, variance or largest; the zone rule takes --zone N"},
      {{"--transform", "wht", "--select", "zone", "--keep", "3", "in.bmp", "o.bmp"},
       "--keep goes with --select zigzag, variance or largest; the zone rule takes --zone N"},
      {{"--select", "largest", "--zone", "3", "in.bmp", "o.bmp"},
       "--zone goes with the zone rule only; --select largest takes --keep K"},
      {{"--sweep", "--select", "zigzag", "--keep", "3", "in.bmp"},
       "--sweep goes through every K; it takes no --keep"},
      {{"--compare", "--sweep", "in.bmp"}, "--compare and --sweep are two different tables"},
      {{"--compare", "--transform", "dct", "in.bmp"},
       "--compare goes through every method; it takes no --transform, --select, --keep or --zone"},
      {{"--compare", "--zone", "3", "in.bmp"},
       "--compare goes through every method; it takes no --transform, --select, --keep or --zone"},
      {{"--compare", "--report", "in.bmp"}, "--compare already reports; it takes no --report"},
      {{"--compare", "in.bmp", "o.bmp"}, "--compare writes no picture; it takes no OUTPUT"},
      {{"--compare", "--error", "e.bmp", "in.bmp"},
       "--compare writes no picture; it takes no --error"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zonal-cli: " + c.message + "\n" + kUsageLine)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("o.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("e.bmp")));
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
            std::vector<std::filesystem::path>{Path("in.bmp")});
}

// The coders' command lines: what each takes, and what it refuses with a reason.
TEST_F(CliTest, CoderUsageErrors) {
  Save("in.bmp", test::Smooth(16, 16, 11));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--coder", "png", "in.bmp", "o.png"},
       "--coder must be jpeg, libjpeg or allocation, not \"png\""},
      {{"--coder", "jpeg", "in.bmp", "o.png"}, "--coder jpeg needs --quality Q (1 to 100)"},
      {{"--coder", "jpeg", "--quality", "0", "in.bmp", "o.png"},
       "--quality needs a whole number from 1 to 100, not \"0\""},
      {{"--coder", "libjpeg", "--quality=101", "in.bmp", "o.png"},
       "--quality needs a whole number from 1 to 100, not \"101\""},
      {{"--coder", "jpeg", "--quality", "5x", "in.bmp", "o.png"},
       "--quality needs a whole number from 1 to 100, not \"5x\""},
      {{"--coder", "allocation", "in.bmp", "o.png"},
       "--coder allocation needs --budget B, bits per block (0 to 1024)"},
      {{"--coder", "allocation", "--budget", "1025", "in.bmp", "o.png"},
       "--budget needs a whole number from 0 to 1024, not \"1025\""},
      {{"--coder", "allocation", "--budget", "-1", "in.bmp", "o.png"},
       "--budget needs a whole number from 0 to 1024, not \"-1\""},
      {{"--coder", "allocation", "--budget", "8", "--quality", "5", "in.bmp", "o.png"},
       "--coder allocation takes --budget B, not --quality"},
      {{"--coder", "jpeg", "--quality", "5", "--budget", "8", "in.bmp", "o.png"},
       "--coder jpeg takes --quality Q, not --budget"},
      {{"--coder", "allocation", "--budget", "8", "--optimize", "in.bmp", "o.png"},
       "--coder allocation has no Huffman tables; it takes no --optimize"},
      {{"--coder", "allocation", "--budget", "8", "in.bmp", "o.jpg"},
       "--coder allocation writes fixed-length codes, which no JPEG file holds: name OUTPUT .png "
       "or .bmp for its rebuilt picture"},
      {{"--coder", "libjpeg", "--quality", "5", "--zone", "3", "in.bmp", "o.png"},
       "--zone goes with --coder jpeg (or the zonal filter), not with --coder libjpeg"},
      {{"--coder", "jpeg", "--quality", "5", "--select", "zigzag", "in.bmp", "o.png"},
       "--coder jpeg takes no --transform or --select"},
      {{"--coder", "jpeg", "--quality", "5", "--error", "e.png", "in.bmp", "o.png"},
       "--coder jpeg writes no error picture; it takes no --error"},
      {{"--coder", "jpeg", "--quality", "5", "in.bmp"}, "nothing to do: give OUTPUT or --report"},
      {{"--coder", "jpeg", "--quality", "5", "in.bmp", "o.gif"},
       "OUTPUT \"o.gif\" is no type zonal-cli writes: name it .jpg or .jpeg for the JPEG file "
       "(jpeg, libjpeg), .png, .bmp or .dib for the rebuilt picture, or - for a PNG on standard "
       "output"},
      {{"--coder", "jpeg", "--quality", "5", "--report", "in.bmp", "-"},
       "--report and a picture on standard output (-) can't both go there"},
      {{"--quality", "50", "in.bmp", "o.png"},
       "--quality goes with --coder jpeg or libjpeg, or --rd"},
      {{"--budget", "50", "in.bmp", "o.png"}, "--budget goes with --coder allocation"},
      {{"--optimize", "in.bmp", "o.png"}, "--optimize goes with --coder jpeg or libjpeg, or --rd"},
      {{"--rd", "--coder", "jpeg", "in.bmp"}, "--rd goes through every coder; it takes no --coder"},
      {{"--rd", "--zone", "3", "in.bmp"}, "--rd goes through every zone; it takes no --zone"},
      {{"--rd", "--budget", "3", "in.bmp"}, "--rd goes through every budget; it takes no --budget"},
      {{"--rd", "--report", "in.bmp"}, "--rd already reports; it takes no --report"},
      {{"--rd", "in.bmp", "o.png"}, "--rd writes no picture; it takes no OUTPUT"},
      {{"--rd", "--sweep", "in.bmp"}, "--rd and --sweep are two different runs"},
      {{"--rd=1", "in.bmp"}, "option --rd takes no value"},
      {{"--coder", "jpeg", "--quality", "5", "--keep", "3", "in.bmp", "o.png"},
       "--coder jpeg takes no --keep"},
      {{"--coder", "libjpeg", "--quality", "5", "--sweep", "in.bmp"},
       "--coder libjpeg and --sweep are two different runs"},
      {{"--coder", "allocation", "--budget", "5", "--compare", "in.bmp"},
       "--coder allocation and --compare are two different runs"},
      {{"--rd", "--select", "mask", "in.bmp"}, "--rd takes no --select mask or --mask"},
      {{"--rd", "--mask", "0000000000000001", "in.bmp"}, "--rd takes no --select mask or --mask"},
      {{"--coder", "allocation", "--budget", "5", "--zone", "3", "in.bmp", "o.png"},
       "--zone goes with --coder jpeg (or the zonal filter), not with --coder allocation"},
      {{"--coder", "allocation", "--budget", "5", "--select", "mask", "--mask", "0000000000000001",
        "in.bmp", "o.png"},
       "--select mask --mask HEX goes with --coder jpeg, not with --coder allocation"},
      {{"--coder", "jpeg", "--quality", "5", "in.bmp", "o.png", "third.png"},
       "too many arguments: \"third.png\" after INPUT and OUTPUT"},
      // Options with an empty value, or none at the end of the line.
      {{"--coder=", "in.bmp", "o.png"}, "--coder must be jpeg, libjpeg or allocation, not \"\""},
      {{"in.bmp", "o.png", "--coder"}, "option --coder needs a value"},
      {{"--coder", "jpeg", "--quality", "", "in.bmp", "o.png"},
       "--quality needs a whole number from 1 to 100, not \"\""},
      {{"--coder", "jpeg", "in.bmp", "o.png", "--quality"}, "option --quality needs a value"},
      {{"--coder", "allocation", "--budget=", "in.bmp", "o.png"},
       "--budget needs a whole number from 0 to 1024, not \"\""},
      {{"--coder", "allocation", "in.bmp", "o.png", "--budget"}, "option --budget needs a value"},
      {{"--coder", "jpeg", "--quality", "5", "--select", "mask", "--mask=", "in.bmp", "o.png"},
       "--mask needs 16 hexadecimal digits, bit i keeping (u, v) = (i mod 8, i div 8), not \"\""},
      {{"--coder", "jpeg", "--quality", "5", "--select", "mask", "in.bmp", "o.png", "--mask"},
       "option --mask needs a value"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zonal-cli: " + c.message + "\n" + kUsageLine)) << run.err;
  }
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
            std::vector<std::filesystem::path>{Path("in.bmp")});
}

// A coder's run that fails writes nothing and keeps what was there: a folder that isn't there, a
// folder where the file would go, a picture too wide for a JPEG file (libjpeg-turbo's limit of
// 65,500 pixels a side, met with --whole), and a disk that fills up halfway through the file.
TEST_F(CliTest, CoderFailuresLeaveEverythingAsItWas) {
  Save("in.bmp", test::Smooth(200, 120, 26));
  Save("wide.bmp", test::Smooth(65501, 3, 27));
  const std::vector<std::uint8_t> oldJpeg = {0xFF, 0xD8, 'o', 'l', 'd'};
  const std::vector<std::uint8_t> oldPng = EncodeBmp24(test::Smooth(8, 8, 28));
  WriteBytes(Path("out.jpg"), oldJpeg);
  WriteBytes(Path("out.png"), oldPng);
  std::filesystem::create_directory(Path("folder.jpg"));
  std::filesystem::create_directory(Path("folder.png"));
  const std::string tooWide = "libjpeg-turbo: a JPEG file's sides are 1 to 65500 pixels";
  const struct {
    std::vector<std::string> args;
    rlim_t fileSizeLimit;
    std::string message;
  } cases[] = {
      {{"--coder", "jpeg", "--quality", "50", "in.bmp", "none/out.jpg"},
       RLIM_INFINITY,
       "cannot write \"none/out.jpg\": No such file or directory"},
      {{"--coder", "allocation", "--budget", "40", "--report", "in.bmp", "none/out.png"},
       RLIM_INFINITY,
       "cannot write \"none/out.png\": No such file or directory"},
      {{"--coder", "libjpeg", "--quality", "50", "in.bmp", "folder.jpg"},
       RLIM_INFINITY,
       "cannot write \"folder.jpg\": Is a directory"},
      {{"--coder", "jpeg", "--quality", "50", "in.bmp", "folder.png"},
       RLIM_INFINITY,
       "cannot write \"folder.png\": Is a directory"},
      {{"--coder", "libjpeg", "--quality", "50", "--whole", "wide.bmp", "out.jpg"},
       RLIM_INFINITY,
       tooWide},
      {{"--coder", "jpeg", "--quality", "50", "--whole", "--report", "wide.bmp", "out.png"},
       RLIM_INFINITY,
       tooWide},
      {{"--coder", "libjpeg", "--quality", "50", "--whole", "--report", "wide.bmp"},
       RLIM_INFINITY,
       tooWide},
      // A few hundred bytes fit: the JPEG file's header, not the file.
      {{"--coder", "jpeg", "--quality", "90", "in.bmp", "out.jpg"},
       300,
       "cannot write \"out.jpg\": File too large"},
      {{"--coder", "allocation", "--budget", "300", "in.bmp", "out.png"},
       300,
       "cannot write \"out.png\": File too large"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    RunSettings settings;
    settings.fileSizeLimit = c.fileSizeLimit;
    const RunResult run = Run(c.args, settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zonal-cli: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(Path("out.jpg")), oldJpeg);
    EXPECT_EQ(ReadBytes(Path("out.png")), oldPng);
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder.jpg")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
    EXPECT_TRUE(HiddenEntries().empty());
  }
  // At the limit itself the file is written.
  Save("edge.bmp", test::Smooth(65500, 3, 29));
  RunOk({"--coder", "libjpeg", "--quality", "50", "--whole", "edge.bmp", "edge.jpg"});
  EXPECT_EQ(DecompressGreyJpeg(ReadBytes(Path("edge.jpg"))).width, 65500);
}

// One line of a coder's table: coder, parameter, bytes, bits_per_pixel, mse, psnr_db, ssim.
struct CoderRow {
  std::string coder;
  int parameter = 0;
  std::string bytes;
  double bitsPerPixel = 0;
  double mse = 0;
  std::string psnr;
  std::string ssim;
};

std::vector<CoderRow> ParseCoderRows(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "coder\tparameter\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim");
  std::vector<CoderRow> rows;
  while (std::getline(in, line)) {
    CoderRow row;
    char coder[32] = {}, bytes[32] = {}, psnr[32] = {}, ssim[32] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "%31s\t%d\t%31s\t%lf\t%lf\t%31s\t%31s", coder,
                          &row.parameter, bytes, &row.bitsPerPixel, &row.mse, psnr, ssim),
              7)
        << line;
    row.coder = coder;
    row.bytes = bytes;
    row.psnr = psnr;
    row.ssim = ssim;
    rows.push_back(row);
  }
  return rows;
}

// A coder's files are the core's: the JPEG file itself for a .jpg or .jpeg name (its size the
// reported bytes), the rebuilt picture for any other. Its --report row holds the figures worked
// out here from the picture it wrote against the area it read (the 400 × 400 square, white past
// the picture; or the whole picture, here no multiple of 8 either way): MSE and PSNR from their
// formulas, SSIM from scikit-image. --rd prints the core's table.
TEST_F(CliTest, CodersWriteTheCoresFilesAndRows) {
  const Picture source = test::Smooth(203, 157, 23);
  Save("in.bmp", source);
  const struct {
    std::vector<std::string> options;
    CoderSettings settings;
    bool whole;
  } cases[] = {
      {{"--coder", "jpeg", "--quality", "50", "--zone", "3"},
       {Coder::kJpeg, 50, ZoneMask(3)},
       false},
      {{"--coder", "jpeg", "--quality", "90", "--optimize", "--whole"},
       {Coder::kJpeg, 90, kAllCoefficients, true},
       true},
      {{"--coder", "libjpeg", "--quality", "30"}, {Coder::kLibjpeg, 30}, false},
      {{"--coder", "libjpeg", "--quality", "30", "--whole"}, {Coder::kLibjpeg, 30}, true},
      {{"--coder", "allocation", "--budget", "77"}, {Coder::kAllocation, 77}, false},
      {{"--coder", "allocation", "--budget", "77", "--whole"}, {Coder::kAllocation, 77}, true},
  };
  std::vector<std::pair<test::GreyPicture, test::GreyPicture>> pairs;  // for scikit-image
  std::vector<std::string> reportedSsim;
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& o : c.options) line += o + " ";
    SCOPED_TRACE(line);
    const CodingAnalysis analysis(ReadArea(source, c.whole));
    const CodedArea coded = analysis.Code(c.settings);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--report", "in.bmp", "out.png"});
    const RunResult run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<CoderRow> rows = ParseCoderRows(run.out);
    ASSERT_EQ(rows.size(), 1u) << run.out;
    const CoderRow& row = rows[0];
    EXPECT_EQ(row.coder, CoderName(c.settings.coder));
    EXPECT_EQ(row.parameter, c.settings.parameter);

    const Picture rebuilt = LoadGreyPng("out.png");
    const int width = c.whole ? source.width() : 400;
    const int height = c.whole ? source.height() : 400;
    ASSERT_EQ(rebuilt.width(), width);
    ASSERT_EQ(rebuilt.height(), height);
    test::GreyPicture sourceGrey{width, height, {}};
    test::GreyPicture resultGrey = sourceGrey;
    double squares = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int level = RedOf(rebuilt.pixel(x, y));
        ASSERT_EQ(level, coded.levels[static_cast<std::size_t>(y) * width + x]);
        const int sourceLevel =
            x < source.width() && y < source.height() ? RedOf(source.pixel(x, y)) : 255;
        squares += double(level - sourceLevel) * double(level - sourceLevel);
        sourceGrey.levels.push_back(static_cast<std::uint8_t>(sourceLevel));
        resultGrey.levels.push_back(static_cast<std::uint8_t>(level));
      }
    }
    const double pixels = double(width) * height;
    const double mse = squares / pixels;
    ASSERT_GT(mse, 0);
    EXPECT_NEAR(row.mse, mse, 5.01e-7);  // printed with 6 decimals
    EXPECT_NEAR(std::stod(row.psnr), 10 * std::log10(255.0 * 255.0 / mse), 5.01e-5);
    pairs.emplace_back(std::move(sourceGrey), std::move(resultGrey));
    reportedSsim.push_back(row.ssim);

    if (c.settings.coder == Coder::kAllocation) {
      EXPECT_EQ(row.bytes, "-");
      continue;
    }
    args.back() = "out.JPEG";
    RunOk(args);
    const std::vector<std::uint8_t> file = ReadBytes(Path("out.JPEG"));
    EXPECT_EQ(file, coded.file);
    EXPECT_EQ(row.bytes, std::to_string(file.size()));
    EXPECT_NEAR(row.bitsPerPixel, 8.0 * double(file.size()) / pixels, 5.01e-5);
    EXPECT_EQ(DecompressGreyJpeg(file).width, width);
  }
  EXPECT_TRUE(HiddenEntries().empty());

  if (!test::OracleAvailable()) {
    ADD_FAILURE() << "python3-skimage is not installed: SSIM not checked";
  } else {
    const std::vector<double> ssim = test::OracleSsim(dir_, pairs);
    ASSERT_EQ(ssim.size(), pairs.size()) << "the oracle failed";
    for (std::size_t k = 0; k < ssim.size(); ++k) {
      EXPECT_NEAR(std::stod(reportedSsim[k]), ssim[k], 1e-6) << "case " << k;
    }
  }

  const RunResult rd = Run({"--rd", "--quality", "40", "--whole", "in.bmp"});
  ASSERT_EQ(rd.status, 0) << rd.err;
  const CodingAnalysis whole(ReadArea(source, true));
  const std::vector<RdRow> rows = whole.RdTable(40, false);
  EXPECT_EQ(rd.out, RdTableText(rows));
}

// --channel luma is the same run on the picture's luma: every mode reads the grey of
// (299 R + 587 G + 114 B + 500) / 1000 where it read the red component, and the area outside the
// picture stays white.
TEST_F(CliTest, LumaChannelInEveryMode) {
  Picture colour(123, 77);
  std::mt19937 rng(24);
  for (int y = 0; y < colour.height(); ++y) {
    for (int x = 0; x < colour.width(); ++x) {
      colour.setPixel(x, y,
                      MakeColor(static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(x),
                                static_cast<std::uint8_t>(2 * y)));
    }
  }
  Save("in.bmp", colour);
  Picture luma(colour.width(), colour.height());
  for (int y = 0; y < colour.height(); ++y) {
    for (int x = 0; x < colour.width(); ++x) {
      const TColor c = colour.pixel(x, y);
      const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
      luma.setPixel(x, y,
                    Grey(static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000)));
    }
  }
  Save("luma.bmp", luma);
  EXPECT_EQ(LumaOf(MakeColor(255, 255, 255)), 255);
  EXPECT_EQ(LumaOf(MakeColor(1, 0, 0)), 0);        // 299 + 500 < 1000
  EXPECT_EQ(LumaOf(MakeColor(2, 0, 0)), 1);        // 598 + 500
  EXPECT_EQ(LumaOf(MakeColor(10, 200, 30)), 124);  // (2990 + 117400 + 3420 + 500) / 1000
  const std::vector<std::vector<std::string>> runs = {
      {"--zone", "3", "--report"},
      {"--zone", "5", "--whole", "--report"},
      {"--transform", "haar", "--select", "largest", "--keep", "7", "--report"},
      {"--sweep"},
      {"--compare"},
      {"--coder", "jpeg", "--quality", "60", "--select", "mask", "--mask", "0000000000000303",
       "--report"},
      {"--coder", "libjpeg", "--quality", "60", "--whole", "--report"},
      {"--coder", "allocation", "--budget", "40", "--report"},
      {"--rd", "--whole"},
  };
  for (const std::vector<std::string>& options : runs) {
    std::string line;
    for (const std::string& o : options) line += o + " ";
    SCOPED_TRACE(line);
    const bool picture =
        options[0] != "--sweep" && options[0] != "--compare" && options[0] != "--rd";
    std::vector<std::string> ours = options;
    ours.insert(ours.end(), {"--channel", "luma", "in.bmp"});
    std::vector<std::string> expected = options;
    expected.push_back("luma.bmp");
    if (picture) {
      ours.push_back("ours.png");
      expected.push_back("expected.png");
    }
    const RunResult a = Run(ours);
    const RunResult b = Run(expected);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    if (picture) {
      EXPECT_EQ(ReadBytes(Path("ours.png")), ReadBytes(Path("expected.png")));
    }
  }
  const RunResult red = Run({"--channel", "red", "--zone", "2", "in.bmp", "red.bmp"});
  ASSERT_EQ(red.status, 0);
  const RunResult plain = Run({"--zone", "2", "in.bmp", "plain.bmp"});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(ReadBytes(Path("red.bmp")), ReadBytes(Path("plain.bmp")));
}

// --select mask --mask HEX with the jpeg coder keeps exactly the mask's coefficients.
TEST_F(CliTest, JpegCoderWithAMask) {
  const Picture source = test::Smooth(200, 120, 25);
  Save("in.bmp", source);
  const CodingAnalysis analysis(ReadArea(source, false));
  const CoefficientMask mask = 0x8000000000000F0Bu;
  RunOk({"--coder", "jpeg", "--quality", "80", "--select", "mask", "--mask", "8000000000000f0B",
         "in.bmp", "out.jpg"});
  EXPECT_EQ(ReadBytes(Path("out.jpg")), analysis.Code({Coder::kJpeg, 80, mask}).file);
  // The mask rule with a transform: the core's picture and table row.
  for (const Transform t : {Transform::kDct, Transform::kWht, Transform::kKlt}) {
    const std::string name(TransformName(t));
    SCOPED_TRACE(name);
    const AreaAnalysis methods(source, t);
    const RunResult run = Run({"--transform", name, "--select", "mask", "--mask",
                               "8000000000000f0b", "--report", "in.bmp", "m.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const MethodFigures figures = methods.MaskFigures(mask);
    EXPECT_EQ(run.out, MethodTable({&figures, 1}));
    const Picture picture = LoadGreyPng("m.png");
    const std::vector<std::uint8_t> levels = methods.MaskResult(mask);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        ASSERT_EQ(RedOf(picture.pixel(x, y)), levels[static_cast<std::size_t>(y) * 400 + x]);
      }
    }
  }
  // The zone's mask is the zone.
  RunOk({"--coder", "jpeg", "--quality", "80", "--select", "mask", "--mask", "0000000000010307",
         "in.bmp", "mask.jpg"});
  RunOk({"--coder", "jpeg", "--quality", "80", "--zone", "2", "in.bmp", "zone.jpg"});
  EXPECT_EQ(ReadBytes(Path("mask.jpg")), ReadBytes(Path("zone.jpg")));

  const struct {
    std::vector<std::string> args;
    std::string message;
  } errors[] = {
      {{"--coder", "jpeg", "--quality", "8", "--select", "mask", "--mask", "123", "in.bmp",
        "o.png"},
       "--mask needs 16 hexadecimal digits, bit i keeping (u, v) = (i mod 8, i div 8), not "
       "\"123\""},
      {{"--coder", "jpeg", "--quality", "8", "--select", "mask", "--mask", "00000000000003g3",
        "in.bmp", "o.png"},
       "--mask needs 16 hexadecimal digits, bit i keeping (u, v) = (i mod 8, i div 8), not "
       "\"00000000000003g3\""},
      {{"--coder", "jpeg", "--quality", "8", "--select", "mask", "in.bmp", "o.png"},
       "--select mask needs --mask HEX"},
      {{"--coder", "jpeg", "--quality", "8", "--mask", "0000000000000001", "in.bmp", "o.png"},
       "--mask goes with --select mask"},
      {{"--coder", "jpeg", "--quality", "8", "--select", "mask", "--mask", "0000000000000001",
        "--zone", "3", "in.bmp", "o.png"},
       "--select mask and --zone are two ways to choose; give one"},
      {{"--coder", "libjpeg", "--quality", "8", "--select", "mask", "--mask", "0000000000000001",
        "in.bmp", "o.png"},
       "--select mask --mask HEX goes with --coder jpeg, not with --coder libjpeg"},
      {{"--channel", "green", "in.bmp", "o.png"}, "--channel must be red or luma, not \"green\""},
      {{"--select", "mask", "--mask", "0000000000000001", "--keep", "3", "in.bmp", "o.png"},
       "--select mask takes --mask HEX, not --zone or --keep"},
      {{"--sweep", "--select", "mask", "--mask", "0000000000000001", "in.bmp"},
       "--sweep goes through every N or K; --select mask has one mask"},
      {{"--compare", "--select", "mask", "--mask", "0000000000000001", "in.bmp"},
       "--compare goes through every method; it takes no --transform, --select, --keep or "
       "--zone"},
  };
  for (const auto& c : errors) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with("zonal-cli: " + c.message + "\n" + kUsageLine)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("o.png")));
}

// Two spellings of one file are refused as a usage error before INPUT is read, so a missing INPUT
// does not hide the mistake; two different files are not confused.
TEST_F(CliTest, OneFileUnderTwoNamesIsAUsageError) {
  std::filesystem::create_directory(Path("dir"));
  std::filesystem::create_directory_symlink("dir", Path("link"));
  WriteBytes(Path("old.bmp"), {'o', 'l', 'd'});
  std::filesystem::create_hard_link(Path("old.bmp"), Path("hard.bmp"));
  std::filesystem::create_symlink("old.bmp", Path("soft.bmp"));
  const struct {
    std::string error;
    std::string output;
    bool same;
  } cases[] = {
      {"./o.bmp", "o.bmp", true},
      {"dir/../o.bmp", "o.bmp", true},
      {Path("o.bmp"), "o.bmp", true},         // a full path and a relative one
      {"link/o.bmp", "dir/o.bmp", true},      // a folder reached through a symbolic link
      {"hard.bmp", "old.bmp", true},          // a hard link to an existing file
      {"soft.bmp", "./old.bmp", true},        // a symbolic link to an existing file
      {"dir/o.bmp", "o.bmp", false},          // the same name in another folder
      {"none/o.bmp", "none/./o.bmp", false},  // no such folder: neither can be written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error + " and " + c.output);
    const RunResult run = Run({"--error", c.error, "missing.bmp", c.output});
    EXPECT_EQ(run.out, "");
    if (c.same) {
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(
          run.err.starts_with("zonal-cli: OUTPUT and --error name the same file\n" + kUsageLine))
          << run.err;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "zonal-cli: Cannot open file \"" + Path("missing.bmp") +
                             "\". No such file or directory\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("o.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("dir/o.bmp")));
  EXPECT_EQ(ReadBytes(Path("hard.bmp")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

TEST_F(CliTest, HelpAndVersion) {
  const RunResult help = Run({"in.bmp", "--help", "--bogus"});  // --help wins over what follows
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(kUsageLine)) << help.out;
  EXPECT_NE(help.out.find("psnr_db"), std::string::npos);
  EXPECT_EQ(help.err, "");

  // The second line names the instruction-set level in use, which ZONAL_ISA lowers; a level
  // the processor lacks, or a name of none, is refused on standard error and the best one is used.
  // The third names the threads, as ThreadCount gives them here (ZONAL_THREADS is inherited).
  const std::string threads = "\nthreads: " + std::to_string(ThreadCount()) + "\n";
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("zonal-cli " ZONAL_VERSION "\ninstruction set: ") +
                             IsaName(IsaInUse()) + threads);
  for (const Isa isa : {Isa::kBaseline, Isa::kAvx2, Isa::kAvx512}) {
    const RunResult forced = Run({"--version"}, AtLevel(IsaName(isa)));
    EXPECT_EQ(forced.status, 0);
    const Isa used = IsaSupported(isa) ? isa : BestIsa();
    EXPECT_EQ(forced.out, std::string("zonal-cli " ZONAL_VERSION "\ninstruction set: ") +
                              IsaName(used) + threads);
    EXPECT_EQ(forced.err, IsaSupported(isa) ? ""
                                            : std::string("zonal: ZONAL_ISA=") + IsaName(isa) +
                                                  " is refused: this processor does not run " +
                                                  IsaName(isa) + "; using " + IsaName(used) + "\n");
  }
  const RunResult unknown = Run({"--version"}, AtLevel("sse9"));
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, std::string("zonal-cli " ZONAL_VERSION "\ninstruction set: ") +
                             IsaName(BestIsa()) + threads);
  EXPECT_EQ(unknown.err, std::string("zonal: ZONAL_ISA=sse9 names no instruction set (avx512, "
                                     "avx2 or baseline); using ") +
                             IsaName(BestIsa()) + "\n");
}

// ZONAL_THREADS sets the count --version names; a value that names no count is refused on
// standard error and the processors the process may use are taken, as for ZONAL_ISA.
TEST_F(CliTest, ThreadCountFromTheEnvironment) {
  const std::string fallback = std::to_string(AvailableProcessors());
  const struct {
    std::string value;
    std::string count;  // what --version names
    bool refused;
  } cases[] = {
      {"1", "1", false},       {"3", "3", false},        {"1024", "1024", false},
      {"", fallback, false},   {"0", fallback, true},    {"-2", fallback, true},
      {"+2", fallback, true},  {" 2", fallback, true},   {"2x", fallback, true},
      {"two", fallback, true}, {"1025", fallback, true}, {"99999999999999999999", fallback, true},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.threads = c.value;
    const RunResult run = Run({"--version"}, settings);
    EXPECT_EQ(run.status, 0) << c.value;
    EXPECT_TRUE(run.out.ends_with("\nthreads: " + c.count + "\n")) << c.value << ": " << run.out;
    EXPECT_EQ(run.err, c.refused
                           ? "zonal: ZONAL_THREADS=" + c.value +
                                 " names no count of threads (1 to 1024); using " + fallback + "\n"
                           : "")
        << c.value;
  }
}

// Each way a run can fail: the message, exit status 1, no figures, the old OUTPUT untouched and
// no temporary file left behind.
TEST_F(CliTest, FailuresLeaveEverythingAsItWas) {
  Save("in.bmp", test::Smooth(400, 400, 12));
  const std::vector<std::uint8_t> old = EncodeBmp24(test::Smooth(8, 8, 13));
  WriteBytes(Path("out.bmp"), old);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  png.resize(64, 0);  // longer than any BMP header, so only the signature is wrong
  WriteBytes(Path("not-a-bmp.bmp"), png);
  WriteBytes(Path("short.bmp"), {'B', 'M', 0x36, 0, 0, 0});
  std::filesystem::create_directory(Path("folder.bmp"));  // a folder with a picture's name

  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--report", "missing.bmp", "out.bmp"},
       "Cannot open file \"" + Path("missing.bmp") + "\". No such file or directory"},
      {{"--report", "not-a-bmp.bmp", "out.bmp"}, "Bitmap image is not valid"},
      {{"--report", "short.bmp", "out.bmp"}, "Stream read error"},  // ends inside its header
      {{"--report", "in.bmp", "none/out.bmp"},
       "cannot write \"none/out.bmp\": No such file or directory"},
      {{"--report", "in.bmp", "folder.bmp"}, "cannot write \"folder.bmp\": Is a directory"},
      // The error picture can't be written, so OUTPUT isn't either.
      {{"--report", "--error", "none/e.bmp", "in.bmp", "out.bmp"},
       "cannot write \"none/e.bmp\": No such file or directory"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, "zonal-cli: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(Path("out.bmp")), old) << c.message;
    EXPECT_TRUE(HiddenEntries().empty()) << c.message;
  }
}

// The disk fills up (here: the file size limit is reached) halfway through OUTPUT.
TEST_F(CliTest, WriteFailingMidwayLeavesTheOldFile) {
  Save("in.bmp", test::Smooth(400, 400, 14));
  const std::vector<std::uint8_t> old = EncodeBmp24(test::Smooth(300, 300, 15));  // 270 KB
  WriteBytes(Path("out.bmp"), old);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--report", "in.bmp", "out.bmp"},
        std::vector<std::string>{"--report", "--error", "out.bmp", "in.bmp"}}) {
    RunSettings settings;
    settings.fileSizeLimit = 100000;  // a 400 × 400 result takes 480,054 bytes
    const RunResult run = Run(args, settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zonal-cli: cannot write \"out.bmp\": File too large\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(Path("out.bmp")), old);
    EXPECT_TRUE(HiddenEntries().empty());
  }
}

TEST_F(CliTest, FiguresThatCannotBePrintedFailTheRun) {
  Save("in.bmp", test::Smooth(16, 16, 16));
  RunSettings settings;
  settings.stdoutPath = "/dev/full";
  const RunResult run = Run({"--sweep", "in.bmp"}, settings);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zonal-cli: cannot write standard output: No space left on device\n");
}

// Each picture is written in the type its name says, whatever the case of the extension: the same
// grey levels as a 24-bit BMP or as a greyscale PNG.
TEST_F(CliTest, OutputTypeFollowsTheExtension) {
  const Picture source = test::Smooth(300, 420, 21);
  Save("in.bmp", source);
  const Picture expected = test::WindowResult(source, 5);
  RunOk({"--zone", "5", "--error", "e.bmp", "in.bmp", "out.DIB"});
  EXPECT_EQ(ReadBytes(Path("out.DIB")), EncodeBmp24(expected));
  RunOk({"--zone", "5", "--error", "e.PNG", "in.bmp", "out.png"});
  EXPECT_EQ(LoadGreyPng("out.png"), expected);
  EXPECT_EQ(LoadGreyPng("e.PNG"), Load("e.bmp"));

  // --whole: a PNG whose rows are not a multiple of a block, written top down.
  RunOk({"--whole", "--zone", "2", "in.bmp", "whole.png"});
  EXPECT_EQ(LoadGreyPng("whole.png"), WholeResult(source, 2));
  EXPECT_TRUE(HiddenEntries().empty());
}

// PNG and JPEG pictures are read as the window reads them: the result is the pass over the picture
// an independent decoder (Pillow) reads from the same file, its EXIF orientation applied and
// transparency over white (the references of tests/data).
TEST_F(CliTest, ReadsPngAndJpegPictures) {
  const struct {
    const char* file;
    const char* reference;
    const char* name;  // what the copy is called
  } cases[] = {
      {"jpeg/testorig.jpg", "jpeg/testorig.ppm", "photo.JPEG"},  // baseline 4:2:0, 227 × 149
      {"formats/progressive.jpg", "formats/progressive.ppm", "progressive.jpg"},
      {"formats/orient-6.jpg", "formats/orient-6.ppm", "turned.jpg"},       // EXIF orientation 6
      {"pngsuite/basn6a08.png", "pngsuite-ref/basn6a08.ppm", "alpha.png"},  // RGBA, 8 bits
      {"pngsuite/basi2c16.png", "pngsuite-ref/basi2c16.ppm", "interlaced.PNG"},  // Adam7, 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Picture picture = testing::ReadPpm(testing::kTestData / c.reference);
    ASSERT_FALSE(picture.empty());
    WriteBytes(Path(c.name), testing::ReadBytes(testing::kTestData / c.file));
    RunOk({"--zone", "3", c.name, "out.bmp"});
    EXPECT_EQ(ReadBytes(Path("out.bmp")), EncodeBmp24(test::WindowResult(picture, 3)));
    RunOk({"--whole", "--zone", "2", c.name, "whole.png"});
    EXPECT_EQ(LoadGreyPng("whole.png"), WholeResult(picture, 2));
  }
}

// "-" is standard input as INPUT (the type told by the data, whatever INPUT would be named) and
// standard output, as a PNG, as OUTPUT or --error FILE.
TEST_F(CliTest, DashReadsAndWritesPipes) {
  const Picture source = test::Smooth(410, 390, 22);
  const std::vector<std::uint8_t> bmp = EncodeBmp24(source);
  const Picture expected = test::WindowResult(source, 3);

  RunResult run = RunPiped({"--zone", "3", "--report", "-", "out.bmp"}, bmp);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(Path("out.bmp")), EncodeBmp24(expected));
  EXPECT_TRUE(run.out.starts_with("zone\tkept\tmse\tpsnr_db\tssim\n3\t10\t")) << run.out;

  run = RunPiped({"--zone", "3", "-", "-"}, bmp);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  WriteBytes(Path("piped.png"), {run.out.begin(), run.out.end()});
  EXPECT_EQ(LoadGreyPng("piped.png"), expected);

  Save("in.bmp", source);
  RunOk({"--zone", "3", "--error", "error.bmp", "in.bmp"});
  run = RunPiped({"--zone", "3", "--error", "-", "in.bmp", "out2.bmp"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  WriteBytes(Path("error.png"), {run.out.begin(), run.out.end()});
  EXPECT_EQ(LoadGreyPng("error.png"), Load("error.bmp"));
  EXPECT_EQ(ReadBytes(Path("out2.bmp")), EncodeBmp24(expected));
}

TEST_F(CliTest, StandardInputThatHoldsNoPicture) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::uint8_t> input;
    std::string message;
  } cases[] = {
      {{"-", "out.bmp"},
       {'h', 'e', 'l', 'l', 'o'},
       "Unrecognised picture data on standard input: expected BMP, PNG or JPEG"},
      {{"-", "out.bmp"}, {'B', 'M', 0x36, 0, 0, 0}, "Stream read error"},  // cut off in its header
      // Nothing at all is the empty picture, as an empty file is.
      {{"--whole", "-", "out.bmp"},
       {},
       "standard input holds an empty picture; --whole has nothing to do"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunPiped(c.args, c.input);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, "zonal-cli: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(Path("out.bmp")));
  }
  // Without --whole the empty picture gives the all-white result, as from an empty file.
  const RunResult run = RunPiped({"-", "-"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  WriteBytes(Path("white.png"), {run.out.begin(), run.out.end()});
  EXPECT_EQ(LoadGreyPng("white.png"), Picture(400, 400, kWhite));
}

// A picture is never sent to a terminal: that is a usage error before anything is read.
TEST_F(CliTest, PictureIsNotWrittenToATerminal) {
  Save("in.bmp", test::Smooth(16, 16, 23));
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string side = ::ptsname(terminal);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in.bmp", "-"},
        std::vector<std::string>{"--error", "-", "in.bmp", "out.bmp"}}) {
    const RunResult run = RunPiped(args, {}, side);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with(
        "zonal-cli: standard output is a terminal; send the picture (-) to a file or a pipe\n" +
        kUsageLine))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.bmp")));
  }
  // Nothing reached the terminal.
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_LT(::read(terminal, &byte, 1), 1);
  ::close(terminal);
}

// Every instruction-set level the processor has gives the same pictures, figures and tables, bit
// for bit: a fixed set of runs on four pictures (the bundled one, a photograph, noise and a flat
// grey) under each ZONAL_ISA, and at the first level also with ZONAL_THREADS=1 and =3, each run's
// standard output and files reduced to a checksum. The runs cover the zone passes, --whole, every
// transform and rule, the sweeps, the method table, the coders and the colour coders, at 8 and (the
// methods, whole pictures, the method table, --rd and allocation) at the other block sizes.
TEST_F(CliTest, EveryInstructionSetLevelGivesTheSameBits) {
  if (std::getenv("ZONAL_ISA") != nullptr) {
    GTEST_SKIP() << "sets ZONAL_ISA itself for every level; it runs in the plain test run";
  }
  std::vector<Isa> levels;
  for (const Isa isa : {Isa::kAvx512, Isa::kAvx2, Isa::kBaseline}) {
    if (IsaSupported(isa)) levels.push_back(isa);
  }
  if (levels.size() < 2) GTEST_SKIP() << "this processor runs only the baseline level";

  std::filesystem::copy_file(ZONAL_SAMPLES_DIR "/demo.bmp", Path("demo.bmp"));
  std::filesystem::copy_file(ZONAL_TEST_DATA "/jpeg/testorig.jpg", Path("photo.jpg"));
  Save("noise.bmp", test::RandomColours(403, 397, 23));
  Save("flat.bmp", Picture(400, 400, MakeColor(137, 137, 137)));

  // The runs, each with the files it writes.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  std::vector<Case> cases;
  for (const std::string picture : {"demo.bmp", "photo.jpg", "noise.bmp", "flat.bmp"}) {
    // The whole method table, on the pictures where it is quick enough: the photograph is small.
    if (picture == "photo.jpg") {
      cases.push_back({{"--compare", "--whole", picture}, {}});
    } else if (picture != "flat.bmp") {
      cases.push_back({{"--compare", picture}, {}});
    }
    cases.push_back({{"--sweep", picture}, {}});
    cases.push_back({{"--sweep", "--whole", picture}, {}});
    for (const char* zone : {"0", "3", "14"}) {
      cases.push_back(
          {{"--report", "--zone", zone, "--error", "e.png", picture, "o.png"}, {"o.png", "e.png"}});
    }
    cases.push_back({{"--report", "--whole", "--zone", "3", picture, "o.bmp"}, {"o.bmp"}});
    for (const char* transform : {"dct", "dft", "wht", "haar", "klt"}) {
      for (const char* rule : {"zigzag", "variance", "largest"}) {
        cases.push_back({{"--report", "--transform", transform, "--select", rule, "--keep", "10",
                          picture, "o.png"},
                         {"o.png"}});
      }
      cases.push_back(
          {{"--sweep", "--whole", "--transform", transform, "--select", "largest", picture}, {}});
    }
    // The coders: threshold coding with JPEG's table, bit allocation, and (on the bundled picture)
    // the whole rate-distortion table.
    cases.push_back(
        {{"--report", "--coder", "jpeg", "--quality", "50", picture, "o.png"}, {"o.png"}});
    cases.push_back(
        {{"--report", "--whole", "--coder", "allocation", "--budget", "1", picture, "o.png"},
         {"o.png"}});
    if (picture == "demo.bmp") cases.push_back({{"--rd", picture}, {}});
    // The colour coders: the conversion, the subsampling and the planes' coding at each level,
    // and (on the small photograph) the colour table.
    cases.push_back(
        {{"--report", "--coder", "jpeg", "--colour", "--quality", "50", picture, "o.jpg"},
         {"o.jpg"}});
    cases.push_back({{"--report", "--whole", "--coder", "jpeg", "--colour", "--subsampling", "444",
                      "--zone", "4", "--quality", "80", picture, "o.png"},
                     {"o.png"}});
    cases.push_back({{"--report", "--coder", "libjpeg", "--colour", "--subsampling", "422",
                      "--quality", "30", picture, "o.bmp"},
                     {"o.bmp"}});
    // The colour table's rows run side by side on the threads, their jpeg bytes counted (the
    // photograph's partial MCUs included) or, with --optimize, their files written.
    if (picture == "photo.jpg") {
      cases.push_back({{"--rd", "--colour", "--whole", picture}, {}});
      cases.push_back({{"--rd", "--colour", "--optimize", "--whole", picture}, {}});
    }
    if (picture == "photo.jpg") {
      cases.push_back({{"--rd", "--whole", picture}, {}});
      cases.push_back(
          {{"--report", "--whole", "--coder", "jpeg", "--quality", "75", picture, "o.jpg"},
           {"o.jpg"}});
    }
    // The other block sizes: every transform, the rules, the sweeps and the allocation coder.
    cases.push_back({{"--block-sweep", picture}, {}});
    cases.push_back({{"--block-sweep", "--select", "largest", "--whole", picture}, {}});
    for (const char* n : {"2", "4", "16", "32"}) {
      for (const char* transform : {"dct", "dft", "wht", "haar", "klt"}) {
        if (std::string(transform) == "klt" && std::string(n) == "32") continue;  // too few blocks
        for (const char* rule : {"zigzag", "variance", "largest"}) {
          cases.push_back({{"--block", n, "--report", "--transform", transform, "--select", rule,
                            "--keep", "3", "--error", "e.png", picture, "o.png"},
                           {"o.png", "e.png"}});
        }
      }
      cases.push_back({{"--block", n, "--coder", "allocation", "--budget", "40", "--whole",
                        "--report", picture, "o.png"},
                       {"o.png"}});
    }
    // Whole pictures at another size, every transform (its blocks and sums on the threads), and
    // the tables at n: the method table, with --whole on the small photograph, and --rd.
    for (const char* n : {"4", "16"}) {
      static constexpr const char* kRules[] = {"zigzag", "variance", "largest"};
      int r = 0;
      for (const char* transform : {"dct", "dft", "wht", "haar", "klt"}) {
        const char* rule = kRules[r++ % 3];
        // The small photograph has 150 blocks of 16 × 16, too few for the klt's 256.
        if (picture == "photo.jpg" && std::string(n) == "16" && std::string(transform) == "klt") {
          continue;
        }
        cases.push_back({{"--block", n, "--whole", "--report", "--transform", transform, "--select",
                          rule, "--keep", "5", picture, "o.png"},
                         {"o.png"}});
      }
    }
    if (picture == "photo.jpg") {
      cases.push_back({{"--compare", "--whole", "--block", "4", picture}, {}});
      cases.push_back({{"--rd", "--whole", "--block", "16", picture}, {}});
    } else if (picture == "demo.bmp") {
      cases.push_back({{"--compare", "--block", "16", picture}, {}});
      cases.push_back({{"--rd", "--block", "32", picture}, {}});
    }
    cases.push_back(
        {{"--block", "4", "--transform", "klt", "--select", "variance", "--sweep", picture}, {}});
    cases.push_back({{"--block", "16", "--transform", "dft", "--select", "largest", "--sweep",
                      "--whole", picture},
                     {}});
  }

  // FNV-1a over the bytes.
  const auto checksum = [](std::uint64_t hash, const std::string& bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
  };
  const auto sums = [&](Isa isa, std::optional<std::string> threads = std::nullopt) {
    std::vector<std::uint64_t> out;
    RunSettings settings = AtLevel(IsaName(isa));
    settings.threads = threads;
    for (const Case& c : cases) {
      for (const std::string& file : c.files) std::filesystem::remove(Path(file));
      const RunResult run = Run(c.args, settings);
      EXPECT_EQ(run.status, 0) << IsaName(isa) << ": " << ::testing::PrintToString(c.args);
      EXPECT_EQ(run.err, "") << IsaName(isa) << ": " << ::testing::PrintToString(c.args);
      std::uint64_t hash = checksum(0xcbf29ce484222325u, run.out);
      for (const std::string& file : c.files) {
        const std::vector<std::uint8_t> bytes = ReadBytes(Path(file));
        EXPECT_FALSE(bytes.empty()) << IsaName(isa) << ": " << file;
        hash = checksum(hash, std::string(bytes.begin(), bytes.end()));
      }
      out.push_back(hash);
    }
    return out;
  };
  const std::vector<std::uint64_t> first = sums(levels[0]);
  for (std::size_t l = 1; l < levels.size(); ++l) {
    const std::vector<std::uint64_t> other = sums(levels[l]);
    for (std::size_t c = 0; c < cases.size(); ++c) {
      EXPECT_EQ(other[c], first[c]) << IsaName(levels[l]) << " against " << IsaName(levels[0])
                                    << ": " << ::testing::PrintToString(cases[c].args);
    }
  }
  // Whole pictures and tables are split over the threads; the bits are the same on one thread
  // and on three (an odd split of every area) as on all of them.
  for (const char* threads : {"1", "3"}) {
    const std::vector<std::uint64_t> other = sums(levels[0], threads);
    for (std::size_t c = 0; c < cases.size(); ++c) {
      EXPECT_EQ(other[c], first[c])
          << "ZONAL_THREADS=" << threads << " against " << ThreadCount() << " threads, "
          << IsaName(levels[0]) << ": " << ::testing::PrintToString(cases[c].args);
    }
  }
}

}  // namespace
}  // namespace zonal
