/*
 * Runs the colour coders, for one coder's file, picture and row or for the whole colour table. The
 * area goes into a ColourAnalysis, whose coded result feeds both the output and the report.
 * RunColourCoder needs options.coder to be set.
 */
#include "colour_run.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "colour/colour_coders.h"
#include "colour/ycbcr.h"
#include "io/atomic_file.h"
#include "picture_output.h"
#include "terminal_progress.h"

namespace zonal::cli {

int RunColourCoder(const Options& options, const Picture& source) {
  ColourSettings settings;
  settings.coder = *options.coder;
  settings.quality = options.quality;
  settings.subsampling = options.subsampling;
  settings.optimize = options.optimize;
  settings.keep = options.mask ? *options.mask : ZoneMask(options.zone);
  // The output's file is opened first, so that a folder that can't be written shows at once.
  std::optional<OutputFile> jpegFile;
  // At most one of the two is filled, by the kind of OUTPUT's name; with a report alone both stay
  // empty.
  std::optional<ColourPictureOutput> picture;
  if (options.output && IsJpegName(*options.output)) {
    jpegFile.emplace(*options.output);
  } else if (options.output) {
    picture.emplace(*options.output);
  }

  const ColourAnalysis analysis(ReadColourArea(source, options.whole));
  const ColourCoded coded = analysis.Code(settings);
  if (jpegFile) {
    jpegFile->write(coded.file);
    jpegFile->finish();
    jpegFile->publish();
  } else if (picture) {
    picture->write(ToPicture(coded.rebuilt));
  }
  if (options.report) {
    // Takes only the coded result, where the grey Measure is also handed the coder's name and
    // parameter.
    const ColourRow row = analysis.Measure(coded);
    std::fputs(ColourTableText({&row, 1}).c_str(), stdout);
  }
  return kExitOk;
}

int RunColourRdTable(const Options& options, const Picture& source) {
  const ColourAnalysis analysis(ReadColourArea(source, options.whole));
  std::vector<ColourRow> rows;
  {
    // The row count needs no block size, since --colour accepts only the default one.
    TerminalProgress progress(options.whole, ColourRdRows());
    rows = analysis.RdTable(options.optimize, &progress);
  }
  std::fputs(ColourTableText(rows).c_str(), stdout);
  return kExitOk;
}

}  // namespace zonal::cli
