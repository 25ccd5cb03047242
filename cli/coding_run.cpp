/*
 * Runs the grey coders, either one coder with one setting or the whole rate–distortion table. Both
 * paths read the area from the picture into a CodingAnalysis, which does the coding and the
 * measuring, and then print text rows to stdout. RunCoder reads options.coder untested, so it must
 * be set before the call.
 */
#include "coding_run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "coding/area.h"
#include "coding/coders.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "io/atomic_file.h"
#include "picture_output.h"
#include "terminal_progress.h"

namespace zonal::cli {
namespace {

// The rebuilt area as a picture, rows handed over from the bottom up as the passes do.
void WriteRebuilt(const std::string& name, const GreyArea& area,
                  const std::vector<std::uint8_t>& levels) {
  GreyPictureOutput picture(name, area.width, area.height);
  for (int y = area.height - 1; y >= 0; --y) {
    // Row y starts at y * width: in a 400 × 400 area the first row handed over is 399, at 159600.
    // The cast comes before the product so that it isn't worked out in int.
    picture.writeRow({levels.data() + static_cast<std::size_t>(y) * area.width,
                      static_cast<std::size_t>(area.width)});
  }
  picture.finish();
  picture.publish();
}

}  // namespace

int RunCoder(const Options& options, const Picture& source) {
  CoderSettings settings;
  settings.coder = *options.coder;
  // One field carries two scales: bits per block for allocation, JPEG quality for the others.
  settings.parameter = options.coder == Coder::kAllocation ? options.budget : options.quality;
  settings.optimize = options.optimize;
  settings.keep = options.mask ? *options.mask : ZoneMask(options.zone);
  // The output's file is opened first, so that a folder that can't be written shows at once.
  std::optional<OutputFile> jpegFile;
  if (options.output && IsJpegName(*options.output)) jpegFile.emplace(*options.output);

  const CodingAnalysis analysis(ReadArea(source, options.whole), options.block);
  const CodedArea coded = analysis.Code(settings);
  if (jpegFile) {
    jpegFile->write(coded.file);
    jpegFile->finish();
    jpegFile->publish();
  } else if (options.output) {
    WriteRebuilt(*options.output, analysis.area(), coded.levels);
  }
  if (options.report) {
    const RdRow row =
        analysis.Measure(std::string(CoderName(settings.coder)), settings.parameter, coded);
    std::fputs(RdTableText({&row, 1}).c_str(), stdout);
  }
  return kExitOk;
}

int RunRdTable(const Options& options, const Picture& source) {
  const CodingAnalysis analysis(ReadArea(source, options.whole), options.block);
  std::vector<RdRow> rows;
  {
    // The inner block destroys the progress before the table is printed.
    TerminalProgress progress(options.whole, RdRows(options.block));
    // The quality still counts here: the grey table has zone rows, while --rd --colour refuses
    // --quality.
    rows = analysis.RdTable(options.quality, options.optimize, &progress);
  }
  std::fputs(RdTableText(rows).c_str(), stdout);
  return kExitOk;
}

}  // namespace zonal::cli
