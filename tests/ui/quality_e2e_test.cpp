// The real program on a virtual X server: Ctrl+R in the main window opens a window titled
// "Quality" (ui/tools/drive_quality.sh presses the keys and waits for it), whose screenshot is the
// size the window is made. Skipped where xvfb-run, xdotool or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::MissingTool;
using zonal::test::ReadText;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k)
    value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

TEST(QualityEndToEnd, CtrlROpensTheQualityWindow) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  char pattern[] = "/tmp/zonal-quality-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "work");
  fs::create_directories(root / "out");
  fs::copy_file(fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp", root / "work" / "demo.bmp");

  const std::string command = "timeout -k 10 150 xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                              std::string(ZONAL_QUALITY_DRIVER) + "' '" + ZONAL_PROGRAM + "' '" +
                              (root / "work").string() + "' '" + (root / "out").string() + "' >'" +
                              (root / "out" / "log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(root / "out" / "log");

  // A PNG of the whole Quality window.
  const std::string png = ReadText(root / "out" / "quality.png");
  ASSERT_GT(png.size(), 24u);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(BigEndian(png, 16), 760u);  // IHDR: width, height
  EXPECT_EQ(BigEndian(png, 20), 500u);
  fs::remove_all(root);
}

}  // namespace
