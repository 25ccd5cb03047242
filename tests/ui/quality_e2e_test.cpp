// The real program on a virtual X server: Ctrl+R in the main window opens a window titled
// "Quality" (ui/tools/drive_quality.sh presses the keys and waits for it), whose screenshot is the
// size the window is made. Fails where xvfb-run, xdotool or ImageMagick's import is missing
// (scripts/deps installs them).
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
using zonal::test::DriverRun;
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
  const DriverRun run("quality-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.Run(ZONAL_QUALITY_DRIVER, ZONAL_PROGRAM, "1280x1024"), 0) << run.Log();

  // A PNG of the whole Quality window.
  const std::string png = ReadText(run.out() / "quality.png");
  ASSERT_GT(png.size(), 24u);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(BigEndian(png, 16), 760u);  // IHDR: width, height
  EXPECT_EQ(BigEndian(png, 20), 500u);
}

}  // namespace
