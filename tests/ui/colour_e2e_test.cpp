// The Colour window in the real program on a virtual X server: Ctrl+K, the quality typed after
// Alt+Q and the subsampling chosen after Alt+S, Ctrl+C and Ctrl+J with the proposed name taken in
// the save dialog (ui/tools/drive_colour.sh); the clipboard holds exactly what the real zonal-cli
// --rd --colour prints, and the file is byte for byte zonal-cli --coder jpeg --colour's. Needs
// xvfb-run, xdotool, xclip and ImageMagick's import (scripts/deps installs them); without them it
// fails.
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

TEST(ColourEndToEnd, KeysChooseCopyAndSaveZonalClisOutputs) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("colour-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.Run(ZONAL_COLOUR_DRIVER, ZONAL_PROGRAM, "1280x720", "40 422 save"), 0) << run.Log();

  const std::string picture = Quoted((run.work() / "demo.bmp").string());
  const fs::path rd = run.out() / "cli-rd.txt";
  ASSERT_EQ(std::system(
                (Quoted(ZONAL_CLI_PATH) + " --rd --colour " + picture + " >" + Quoted(rd.string()))
                    .c_str()),
            0);
  ASSERT_FALSE(ReadText(rd).empty());
  EXPECT_EQ(ReadText(run.out() / "rd.txt"), ReadText(rd));

  const fs::path expected = run.out() / "cli.jpg";
  ASSERT_EQ(std::system((Quoted(ZONAL_CLI_PATH) +
                         " --coder jpeg --colour --quality 40 --subsampling 422 " + picture + " " +
                         Quoted(expected.string()))
                            .c_str()),
            0);
  const std::string bytes = ReadText(expected);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ReadText(run.work() / "demo-jpeg-q40-422.jpg"), bytes);
}

}  // namespace
