// The block inspector of the real program on a virtual X server: a real double click on the source
// view opens "Block x0, y0", the Right key steps it, and the text its Ctrl+C puts on the X
// clipboard, read back with xclip, is the core's table of that block. Fails where xvfb-run,
// xdotool, xclip or ImageMagick's import is missing: scripts/deps installs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e_support.h"
#include "filter/block_inspection.h"
#include "io/bmp.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::DriverRun;
using zonal::test::MissingTool;
using zonal::test::ReadText;

TEST(InspectorEndToEnd, RealDoubleClickOpensTheBlockAndCtrlCCopiesTheCoresTable) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "xclip", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const fs::path sample = fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp";
  const DriverRun run("inspector-e2e", sample);
  ASSERT_TRUE(run.ready());
  const fs::path out = run.out();

  // The slider to 3, a double click on pixel (30, 45) of the source view (block 24, 40), Right.
  ASSERT_EQ(run.Run(ZONAL_INSPECTOR_DRIVER, ZONAL_PROGRAM, "1920x1080", "30 45 3"), 0) << run.Log();

  EXPECT_EQ(ReadText(out / "title"), "Block 32, 40\n");
  const zonal::Picture source = zonal::LoadBmpFile(sample.string());
  EXPECT_EQ(ReadText(out / "clipboard.txt"),
            zonal::BlockInspectionText(zonal::InspectBlock(source, 32, 40, 3)));
}

}  // namespace
