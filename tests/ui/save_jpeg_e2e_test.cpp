// "Save as JPEG…" in the real program on a virtual X server: the slider moved with the keyboard,
// Ctrl+J, a quality typed into the question and the proposed name taken in the save dialog
// (ui/tools/drive_save_jpeg.sh); the file written is byte for byte what the real zonal-cli
// --coder jpeg --quality Q --zone N writes for the same picture. Needs xvfb-run, xdotool and
// ImageMagick's import (scripts/deps installs them); without them it fails.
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

TEST(SaveJpegEndToEnd, CtrlJWritesZonalClisJpeg) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("save-jpeg-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.Run(ZONAL_SAVE_JPEG_DRIVER, ZONAL_PROGRAM, "1920x1080", "3 60"), 0) << run.Log();

  const fs::path saved = run.work() / "demo-3-q60.jpg";
  const fs::path expected = run.out() / "cli.jpg";
  const std::string cli = Quoted(ZONAL_CLI_PATH) + " --coder jpeg --quality 60 --zone 3 " +
                          Quoted((run.work() / "demo.bmp").string()) + " " +
                          Quoted(expected.string());
  ASSERT_EQ(std::system(cli.c_str()), 0);
  const std::string bytes = ReadText(expected);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ReadText(saved), bytes);
}

}  // namespace
