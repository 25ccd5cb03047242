// The real program on a virtual X server: a real mouse click on "Process", then a screenshot of
// the screen, whose result view must hold exactly the pass's result over the same picture.
// Skipped where xvfb-run, xdotool or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "color.h"
#include "pass.h"
#include "picture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A binary PPM (P6, 8 bits per sample), as ImageMagick writes it.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  zonal::TColor At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return zonal::MakeColor(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

bool ReadPpm(const fs::path& path, Screen& screen) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  int numbers[3] = {};
  for (int& n : numbers) {
    in >> std::ws;
    while (in.peek() == '#') {
      in.ignore(1 << 20, '\n');
      in >> std::ws;
    }
    in >> n;
  }
  in.get();  // the single blank after the header
  if (!in || magic != "P6" || numbers[2] != 255 || numbers[0] <= 0 || numbers[1] <= 0 ||
      numbers[0] > 16384 || numbers[1] > 16384) {
    return false;
  }
  screen.width = numbers[0];
  screen.height = numbers[1];
  screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
  in.read(reinterpret_cast<char*>(screen.rgb.data()),
          static_cast<std::streamsize>(screen.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == screen.rgb.size();
}

TEST(EndToEnd, RealClickOnProcessPaintsThePassResult) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "timeout"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path sample = fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp";
  char pattern[] = "/tmp/zonal-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path work = root / "work";
  const fs::path out = root / "out";
  fs::create_directories(work);
  fs::create_directories(out);
  fs::copy_file(sample, work / "demo.bmp");

  // Bounded: the driver's own waits are bounded, and timeout ends the whole session regardless.
  const std::string command = "timeout -k 10 150 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                              Quoted(ZONAL_DRIVER) + " " + Quoted(ZONAL_PROGRAM) + " " +
                              Quoted(work.string()) + " " + Quoted(out.string()) + " >" +
                              Quoted((out / "log").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << ReadText(out / "log");

  std::map<std::string, int> geometry;
  std::istringstream lines(ReadText(out / "geometry"));
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) geometry[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
  }
  ASSERT_EQ(geometry.size(), 4u) << ReadText(out / "geometry");
  EXPECT_EQ(geometry["WIDTH"], 826);
  EXPECT_EQ(geometry["HEIGHT"], 525);

  Screen screen;
  ASSERT_TRUE(ReadPpm(out / "screen.ppm", screen));
  const int left = geometry["X"];
  const int top = geometry["Y"];
  ASSERT_LE(left + 816, screen.width);
  ASSERT_LE(top + 480, screen.height);

  const zonal::Picture source = zonal::LoadBmpFile(sample.string());
  zonal::Picture expected(400, 400);
  zonal::test::NoProgress progress;
  zonal::RunPass(source, expected, 14, progress);  // the slider stands at 14 at start

  int wrongSource = 0;
  int wrongResult = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      wrongSource += screen.At(left + 8 + x, top + 80 + y) != source.pixel(x, y);
      wrongResult += screen.At(left + 416 + x, top + 80 + y) != expected.pixel(x, y);
    }
  }
  EXPECT_EQ(wrongSource, 0) << "pixels of the source view that differ from demo.bmp";
  EXPECT_EQ(wrongResult, 0) << "pixels of the result view that differ from the pass's result";

  fs::remove_all(root);
}

}  // namespace
