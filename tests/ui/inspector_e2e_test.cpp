// The block inspector of the real program on a virtual X server: a real double click on the source
// view opens "Block x0, y0", the Right key steps it, and the text its Ctrl+C puts on the X
// clipboard, read back with xclip, is the core's table of that block. Skipped where xvfb-run,
// xdotool, xclip or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "block_inspection.h"
#include "bmp.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::MissingTool;
using zonal::test::Quoted;
using zonal::test::ReadText;

TEST(InspectorEndToEnd, RealDoubleClickOpensTheBlockAndCtrlCCopiesTheCoresTable) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const fs::path sample = fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp";
  char pattern[] = "/tmp/zonal-inspector-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path work = root / "work";
  const fs::path out = root / "out";
  fs::create_directories(work);
  fs::create_directories(out);
  fs::copy_file(sample, work / "demo.bmp");

  // The slider to 3, a double click on pixel (30, 45) of the source view (block 24, 40), Right.
  const std::string command = "timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' " +
                              Quoted(ZONAL_INSPECTOR_DRIVER) + " " + Quoted(ZONAL_PROGRAM) + " " +
                              Quoted(work.string()) + " " + Quoted(out.string()) + " 30 45 3 >" +
                              Quoted((out / "log").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(out / "log");

  EXPECT_EQ(ReadText(out / "title"), "Block 32, 40\n");
  const zonal::Picture source = zonal::LoadBmpFile(sample.string());
  EXPECT_EQ(ReadText(out / "clipboard.txt"),
            zonal::BlockInspectionText(zonal::InspectBlock(source, 32, 40, 3)));
  fs::remove_all(root);
}

}  // namespace
