// The real program on a virtual X server: a real mouse click on "Process", then a screenshot of
// the screen, whose result view must hold exactly the pass's result over the same picture; started
// bare in a folder with demo.bmp, and with a FILE argument.
// Fails where xvfb-run, xdotool or ImageMagick's import is missing: scripts/deps installs them.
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

#include "e2e_support.h"
#include "filter/pass.h"
#include "io/bmp.h"
#include "io/bmp_write.h"
#include "picture/color.h"
#include "picture/picture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::MissingTool;
using zonal::test::Quoted;
using zonal::test::ReadText;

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

// What one run of the driver saw: the window's client area on the screen and the screen.
struct Session {
  std::map<std::string, int> geometry;
  Screen screen;
};

// Runs the real program under xvfb-run in `work` with `arguments`, clicks "Process" and takes the
// screen. Fails the test where a tool is missing.
void RunWindow(const fs::path& root, const fs::path& work,
               const std::vector<std::string>& arguments, Session& session) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const fs::path out = root / "out";
  fs::create_directories(out);
  // Bounded: the driver's own waits are bounded, and timeout ends the whole session regardless.
  std::string command = "timeout -k 10 150 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                        Quoted(ZONAL_DRIVER) + " " + Quoted(ZONAL_PROGRAM) + " " +
                        Quoted(work.string()) + " " + Quoted(out.string()) + " ''";
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quoted(argument);
  }
  command += " >";
  command += Quoted((out / "log").string());
  command += " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << ReadText(out / "log");

  std::istringstream lines(ReadText(out / "geometry"));
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) {
      session.geometry[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
  }
  ASSERT_EQ(session.geometry.size(), 4u) << ReadText(out / "geometry");
  EXPECT_EQ(session.geometry["WIDTH"], 826);
  EXPECT_EQ(session.geometry["HEIGHT"], 525);
  ASSERT_TRUE(ReadPpm(out / "screen.ppm", session.screen));
  ASSERT_LE(session.geometry["X"] + 816, session.screen.width);
  ASSERT_LE(session.geometry["Y"] + 480, session.screen.height);
}

// The source view shows `source` where it reaches, and the result view the pass at 14 (where the
// slider starts).
void ExpectViews(const Session& session, const zonal::Picture& source) {
  const int left = session.geometry.at("X");
  const int top = session.geometry.at("Y");
  zonal::Picture expected(400, 400);
  zonal::test::NoProgress progress;
  zonal::RunPass(source, expected, 14, progress);  // the slider stands at 14 at start

  int wrongSource = 0;
  int wrongResult = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (x < source.width() && y < source.height()) {
        wrongSource += session.screen.At(left + 8 + x, top + 80 + y) != source.pixel(x, y);
      }
      wrongResult += session.screen.At(left + 416 + x, top + 80 + y) != expected.pixel(x, y);
    }
  }
  EXPECT_EQ(wrongSource, 0) << "pixels of the source view that differ from the picture";
  EXPECT_EQ(wrongResult, 0) << "pixels of the result view that differ from the pass's result";
}

fs::path MakeRoot() {
  char pattern[] = "/tmp/zonal-e2e-XXXXXX";
  EXPECT_NE(::mkdtemp(pattern), nullptr);
  return pattern;
}

TEST(EndToEnd, RealClickOnProcessPaintsThePassResult) {
  const fs::path sample = fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp";
  const fs::path root = MakeRoot();
  const fs::path work = root / "work";
  fs::create_directories(work);
  fs::copy_file(sample, work / "demo.bmp");

  Session session;
  RunWindow(root, work, {}, session);
  if (!HasFatalFailure()) ExpectViews(session, zonal::LoadBmpFile(sample.string()));
  fs::remove_all(root);
}

// `zonal FILE`, with one of Qt's own options before it: the window shows FILE, not demo.bmp.
TEST(EndToEnd, StartsOnTheFileNamedOnTheCommandLine) {
  const fs::path root = MakeRoot();
  const fs::path work = root / "work";
  fs::create_directories(work / "my pictures");
  fs::copy_file(fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp", work / "demo.bmp");
  // A picture smaller than the view, so that neither demo.bmp nor a blank view could pass for it.
  const zonal::Picture demo = zonal::LoadBmpFile((work / "demo.bmp").string());
  zonal::Picture picture(300, 250);
  for (int y = 0; y < 250; ++y) {
    for (int x = 0; x < 300; ++x) picture.setPixel(x, y, demo.pixel(399 - x, 399 - y));
  }
  const std::vector<std::uint8_t> bytes = zonal::EncodeBmp24(picture);
  std::ofstream(work / "my pictures" / "photo.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  Session session;
  RunWindow(root, work, {"-style", "fusion", "my pictures/photo.bmp"}, session);
  if (!HasFatalFailure()) ExpectViews(session, picture);
  fs::remove_all(root);
}

// `zonal -- -odd-name.bmp`: after "--" a name that begins with "-" is FILE, not an option.
TEST(EndToEnd, StartsOnAFileWhoseNameBeginsWithADash) {
  const fs::path root = MakeRoot();
  const fs::path work = root / "work";
  fs::create_directories(work);
  const zonal::Picture demo =
      zonal::LoadBmpFile((fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp").string());
  zonal::Picture picture(220, 330);
  for (int y = 0; y < 330; ++y) {
    for (int x = 0; x < 220; ++x) picture.setPixel(x, y, demo.pixel(x + 100, 399 - y));
  }
  const std::vector<std::uint8_t> bytes = zonal::EncodeBmp24(picture);
  std::ofstream(work / "-odd-name.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  Session session;
  RunWindow(root, work, {"--", "-odd-name.bmp"}, session);
  if (!HasFatalFailure()) ExpectViews(session, picture);
  fs::remove_all(root);
}

}  // namespace
