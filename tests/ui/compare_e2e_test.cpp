// The Compare window of the real program on a virtual X server: Ctrl+T in the main window opens a
// window titled "Compare" (ui/tools/drive_compare.sh presses the keys and waits for it), and the
// text its Ctrl+C puts on the X clipboard, read back with xclip, is what the real zonal-cli
// --compare prints for the same picture; after "PSNR against bits per pixel" is chosen with the
// keyboard (Alt+F), what zonal-cli --rd prints; after "Error against block size", what zonal-cli
// --block-sweep prints. Needs xvfb-run, xdotool, xclip and ImageMagick's
// import (scripts/deps installs them); without them it fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::DriverRun;
using zonal::test::MissingTool;
using zonal::test::Quoted;
using zonal::test::ReadText;

// What zonal-cli prints with `arguments` for the run's copy of demo.bmp.
std::string ZonalCliText(const DriverRun& run, const std::string& arguments) {
  const std::string cli = Quoted(ZONAL_CLI_PATH) + " " + arguments + " " +
                          Quoted((run.work() / "demo.bmp").string()) + " >" +
                          Quoted((run.out() / "cli.txt").string());
  EXPECT_EQ(std::system(cli.c_str()), 0);
  return ReadText(run.out() / "cli.txt");
}

TEST(CompareEndToEnd, CtrlTOpensCompareAndCtrlCCopiesZonalCliCompare) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("compare-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.Run(ZONAL_COMPARE_DRIVER, ZONAL_PROGRAM, "1920x1080"), 0) << run.Log();

  const std::string expected = ZonalCliText(run, "--compare");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadText(run.out() / "clipboard.txt"), expected);
}

TEST(CompareEndToEnd, OnTheRateFigureCtrlCCopiesZonalCliRd) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("compare-rd-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  // The slider at 3, then the figure chooser three entries down: "PSNR against bits per pixel".
  ASSERT_EQ(run.Run(ZONAL_COMPARE_DRIVER, ZONAL_PROGRAM, "1920x1080", "3 3"), 0) << run.Log();

  const std::string expected = ZonalCliText(run, "--rd");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadText(run.out() / "clipboard.txt"), expected);
}

TEST(CompareEndToEnd, OnTheFigureAgainstBlockSizeCtrlCCopiesZonalCliBlockSweep) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("compare-block-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  // The figure chooser five entries down: "Error against block size", at variance and 1/4.
  ASSERT_EQ(run.Run(ZONAL_COMPARE_DRIVER, ZONAL_PROGRAM, "1920x1080", "3 5"), 0) << run.Log();

  const std::string expected = ZonalCliText(run, "--block-sweep --select variance --fraction 0.25");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadText(run.out() / "clipboard.txt"), expected);
}

}  // namespace
