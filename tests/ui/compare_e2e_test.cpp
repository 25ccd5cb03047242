// The Compare window of the real program on a virtual X server: Ctrl+T in the main window opens a
// window titled "Compare" (ui/tools/drive_compare.sh presses the keys and waits for it), and the
// text its Ctrl+C puts on the X clipboard, read back with xclip, is what the real zonal-cli
// --compare prints for the same picture. Needs xvfb-run, xdotool, xclip and ImageMagick's import
// (scripts/deps installs them); without them it fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::MissingTool;
using zonal::test::Quoted;
using zonal::test::ReadText;

TEST(CompareEndToEnd, CtrlTOpensCompareAndCtrlCCopiesZonalCliCompare) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  char pattern[] = "/tmp/zonal-compare-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "work");
  fs::create_directories(root / "out");
  fs::copy_file(fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp", root / "work" / "demo.bmp");

  const std::string command =
      "timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' " + Quoted(ZONAL_COMPARE_DRIVER) +
      " " + Quoted(ZONAL_PROGRAM) + " " + Quoted((root / "work").string()) + " " +
      Quoted((root / "out").string()) + " >" + Quoted((root / "out" / "log").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(root / "out" / "log");

  const std::string cli = "'" + std::string(ZONAL_CLI_PATH) + "' --compare " +
                          Quoted((root / "work" / "demo.bmp").string()) + " >" +
                          Quoted((root / "out" / "cli.txt").string());
  ASSERT_EQ(std::system(cli.c_str()), 0);
  const std::string expected = ReadText(root / "out" / "cli.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadText(root / "out" / "clipboard.txt"), expected);
  fs::remove_all(root);
}

}  // namespace
