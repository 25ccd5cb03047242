// zonal-cli: the window's zonal coding from the command line, with error pictures and quality
// figures. See --help.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "coding/jpeg_file.h"
#include "coding_run.h"
#include "colour_run.h"
#include "filter/dct.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "io/atomic_file.h"
#include "io/load.h"
#include "isa/isa.h"
#include "methods/methods.h"
#include "options.h"
#include "picture/error.h"
#include "picture_output.h"
#include "quality/figures.h"
#include "terminal_progress.h"
#include "threads/threads.h"

namespace zonal::cli {
namespace {

void PrintFiguresHeader() {
  std::fputs(FiguresHeader().c_str(), stdout);
}

void PrintFigures(std::int32_t zone, const QualityFigures& figures) {
  std::fputs(FiguresLine(figures.figures(zone)).c_str(), stdout);
}

// Everything a run makes from the pass's rows: the result picture, the error picture, and the
// figures when they are to be printed (SSIM is a fifth of a --whole run's time).
class Outcome : public PassRowSink {
 public:
  Outcome(GreyPictureOutput* picture, GreyPictureOutput* errorPicture, int width, bool figures)
      : picture_(picture), errorPicture_(errorPicture), wantFigures_(figures) {
    if (errorPicture) errorRow_.resize(static_cast<std::size_t>(width));
  }

  void row(int y, std::span<const std::uint8_t> result,
           std::span<const std::uint8_t> source) override {
    if (picture_) picture_->writeRow(result);
    if (errorPicture_) {
      for (std::size_t x = 0; x < errorRow_.size(); ++x) {
        errorRow_[x] = ErrorLevel(result[x], source[x]);
      }
      errorPicture_->writeRow(errorRow_);
    }
    if (wantFigures_) figures_.row(y, result, source);
  }

  const QualityFigures& figures() const { return figures_; }

 private:
  GreyPictureOutput* picture_;
  GreyPictureOutput* errorPicture_;
  std::vector<std::uint8_t> errorRow_;
  bool wantFigures_;
  QualityFigures figures_;
};

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

void RunChosenPass(const Options& options, const Picture& source, std::int32_t zone,
                   PassRowSink& sink, ProgressIndicator& progress) {
  if (options.whole) {
    RunWholePass(source, zone, sink, progress);
  } else {
    NoProgress quiet;  // the 400 × 400 pass is over in a moment
    RunAreaPass(source, zone, sink, quiet);
  }
}

// The method table of one method: a row per N or K.
int MethodSweep(const Options& options, const Picture& source) {
  const AreaAnalysis analysis(source, options.method.transform, options.whole, options.block);
  const auto rows = SweepParameters(analysis.sizedBasis(), options.method.rule).size();
  std::vector<MethodFigures> figures;
  {
    TerminalProgress progress(options.whole, static_cast<long long>(rows));
    figures = analysis.Sweep(options.method.rule, &progress);
  }
  std::fputs(MethodTable(figures).c_str(), stdout);
  return kExitOk;
}

// The method table of every method.
int Compare(const Options& options, const Picture& source) {
  std::vector<MethodFigures> figures;
  {
    TerminalProgress progress(true, CompareSteps(source, options.whole, options.block));
    figures = CompareMethods(source, options.whole, &progress, options.block);
  }
  if (CompareLeavesOutKlt(source, options.whole, options.block)) {
    std::fprintf(stderr, "zonal-cli: klt left out: %s\n",
                 TooFewBlocks(options.block, KltBlocksNeeded(options.block),
                              AreaBlockCount(source, options.whole, options.block))
                     .what());
  }
  std::fputs(MethodTable(figures).c_str(), stdout);
  return kExitOk;
}

// The table of error against block size.
int BlockSweepTableRun(const Options& options, const Picture& source) {
  std::vector<BlockSweepRow> rows;
  {
    TerminalProgress progress(true, BlockSweepSteps());
    rows = BlockSweep(source, options.method.rule, options.fraction, options.whole, &progress);
  }
  std::fputs(BlockSweepTable(rows).c_str(), stdout);
  return kExitOk;
}

int Sweep(const Options& options, const Picture& source) {
  if (options.methodGiven) return MethodSweep(options, source);
  TerminalProgress terminal(options.whole, static_cast<long long>(WholePassSteps(source.height())) *
                                               (kSweepLast - kSweepFirst + 1));
  SharedProgress progress(terminal);
  PrintFiguresHeader();
  std::fflush(stdout);
  // The zones' passes side by side on the core's threads, as many at a time as there are
  // threads, each with figures of its own; their rows printed in order as each group ends.
  const int group = ThreadCount();
  for (std::int32_t first = kSweepFirst; first <= kSweepLast; first += group) {
    const std::int32_t count = std::min(group, kSweepLast - first + 1);
    std::vector<QualityFigures> figures(static_cast<std::size_t>(count));
    ParallelFor(figures.size(), 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        RunChosenPass(options, source, first + static_cast<std::int32_t>(i), figures[i], progress);
      }
    });
    terminal.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      PrintFigures(first + i, figures[static_cast<std::size_t>(i)]);
    }
    std::fflush(stdout);  // each row as soon as it is known
  }
  return kExitOk;
}

// The method's parameter: `zone` for the zone rule, K for the others.
std::int32_t Parameter(const Options& options, std::int32_t zone) {
  return options.method.rule == Rule::kZone ? zone : options.keep;
}

int Process(const Options& options, const Picture& source) {
  const int width = options.whole ? source.width() : kPassArea;
  const int height = options.whole ? source.height() : kPassArea;
  // Both files are opened before the pass, so a folder that can't be written shows at once.
  std::optional<GreyPictureOutput> picture;
  std::optional<GreyPictureOutput> errorPicture;
  if (options.output) picture.emplace(*options.output, width, height);
  if (options.errorPicture) errorPicture.emplace(*options.errorPicture, width, height);

  Outcome outcome(picture ? &*picture : nullptr, errorPicture ? &*errorPicture : nullptr, width,
                  options.report);
  std::int32_t zone = options.zone;
  std::optional<AreaAnalysis> analysis;
  if (options.methodGiven) {
    analysis.emplace(source, options.method.transform, options.whole, options.block);
    if (options.method.rule == Rule::kZone && !options.zoneGiven &&
        options.block != kDefaultBlockSize) {
      zone = analysis->sizedBasis().maxFrequency();  // every coefficient, as 14 is at 8
    }
    if (options.method.rule == Rule::kMask) {
      analysis->EmitMask(*options.mask, outcome);
    } else {
      analysis->Emit(options.method.rule, Parameter(options, zone), outcome);
    }
  } else {
    TerminalProgress progress(options.whole, WholePassSteps(height));
    RunChosenPass(options, source, options.zone, outcome, progress);
  }
  // Both files complete and on disk before either replaces anything.
  if (picture) picture->finish();
  if (errorPicture) errorPicture->finish();
  if (picture) picture->publish();
  if (errorPicture) errorPicture->publish();

  if (options.report && analysis) {
    const MethodFigures figures =
        options.method.rule == Rule::kMask
            ? analysis->MaskFigures(*options.mask)
            : analysis->Figures(options.method.rule, Parameter(options, zone));
    std::fputs(MethodTable({&figures, 1}).c_str(), stdout);
  } else if (options.report) {
    PrintFiguresHeader();
    PrintFigures(options.zone, outcome.figures());
  }
  return kExitOk;
}

// Whether the run is the filter's pass over a whole picture that writes PNG files and prints no
// figures: then the picture can be read, filtered and written at the same time (ReadAndProcess).
bool StreamsWholePass(const Options& options) {
  const auto png = [](const std::optional<std::string>& name) {
    return !name || OutputFormatOf(*name) == OutputFormat::kPng;
  };
  return options.whole && !options.report && !options.methodGiven && !options.sweep &&
         !options.compare && !options.blockSweep && !options.rd && !options.coder &&
         !options.colour && options.block == kDefaultBlockSize && png(options.output) &&
         png(options.errorPicture);
}

// Process's whole-picture pass on a picture still being read: its rows are read, filtered and
// written top down side by side on the core's threads. The files and their bytes are Process's.
int ReadAndProcess(const Options& options) {
  const bool fromStandardInput = options.input == kStandardStream;
  PictureRows source =
      fromStandardInput ? PictureRows(STDIN_FILENO, "standard input") : PictureRows(options.input);
  if (source.picture().empty()) {
    const std::string name = fromStandardInput ? "standard input" : "\"" + options.input + "\"";
    std::fprintf(stderr, "zonal-cli: %s holds an empty picture; --whole has nothing to do\n",
                 name.c_str());
    return kExitFailure;
  }
  const int width = source.width();
  const int height = source.height();
  std::optional<GreyPictureOutput> picture;
  std::optional<GreyPictureOutput> errorPicture;
  if (options.output) picture.emplace(*options.output, width, height, RowOrder::kTopDown);
  if (options.errorPicture) {
    errorPicture.emplace(*options.errorPicture, width, height, RowOrder::kTopDown);
  }
  Outcome outcome(picture ? &*picture : nullptr, errorPicture ? &*errorPicture : nullptr, width,
                  false);
  {
    TerminalProgress progress(true, WholePassSteps(height));
    int read = 0;  // rows read, and turned to their luma with --channel luma
    RunWholePassAsRead(
        source.picture(),
        [&](int rows) {
          source.read(rows);
          if (options.luma) ToLumaRows(source.picture(), read, rows);
          read = rows;
        },
        options.zone, outcome, progress);
  }
  // Both files complete and on disk before either replaces anything.
  if (picture) picture->finish();
  if (errorPicture) errorPicture->finish();
  if (picture) picture->publish();
  if (errorPicture) errorPicture->publish();
  return kExitOk;
}

// Standard output must have taken everything, or the run failed.
int CloseStandardOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int code = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "zonal-cli: cannot write standard output: %s\n",
                 SystemErrorText(code).c_str());
    return status == kExitOk ? kExitFailure : status;
  }
  return status;
}

int Run(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zonal-cli: %s\n%s", e.what(), kUsage);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (options.version) {
    // The second line names the kernels' instruction-set level (ZONAL_ISA can lower it), the
    // third the threads of whole pictures and tables (ZONAL_THREADS sets them).
    std::printf("zonal-cli %s\ninstruction set: %s\nthreads: %d\n", ZONAL_VERSION,
                IsaName(IsaInUse()), ThreadCount());
    return kExitOk;
  }

  // Two spellings of one file are as wrong as one spelling twice: refused before anything is read.
  if (options.output && options.errorPicture && *options.output != kStandardStream &&
      *options.errorPicture != kStandardStream &&
      SameDestination(*options.output, *options.errorPicture)) {
    std::fprintf(stderr, "zonal-cli: OUTPUT and --error name the same file\n%s", kUsage);
    return kExitUsage;
  }

  // A picture is binary: it never goes to a terminal.
  if ((options.output == kStandardStream || options.errorPicture == kStandardStream) &&
      ::isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr,
                 "zonal-cli: standard output is a terminal; send the picture (-) to a file or a "
                 "pipe\n%s",
                 kUsage);
    return kExitUsage;
  }

  InstallCleanupHandlers();
  try {
    // Read in full before any file is put in place, so OUTPUT may be INPUT.
    if (StreamsWholePass(options)) return ReadAndProcess(options);
    // Decoded in full before anything is written.
    const bool fromStandardInput = options.input == kStandardStream;
    Picture source = fromStandardInput ? ReadPictureStream(STDIN_FILENO, "standard input")
                                       : LoadPicture(options.input);
    // Every mode reads the red component: with --channel luma, that is the luma.
    if (options.luma) ToLuma(source);
    if (options.whole && source.empty()) {
      const std::string name = fromStandardInput ? "standard input" : "\"" + options.input + "\"";
      std::fprintf(stderr, "zonal-cli: %s holds an empty picture; --whole has nothing to do\n",
                   name.c_str());
      return kExitFailure;
    }
    if (options.colour) {
      return options.rd ? RunColourRdTable(options, source) : RunColourCoder(options, source);
    }
    if (options.rd) return RunRdTable(options, source);
    if (options.coder) return RunCoder(options, source);
    if (options.compare) return Compare(options, source);
    if (options.blockSweep) return BlockSweepTableRun(options, source);
    return options.sweep ? Sweep(options, source) : Process(options, source);
  } catch (const TooFewBlocks& e) {
    std::fprintf(stderr, "zonal-cli: %s\n%s", e.what(), kUsage);
    return kExitUsage;
  } catch (const ZonalError& e) {
    std::fprintf(stderr, "zonal-cli: %s\n", e.what());
  } catch (const WriteError& e) {
    std::fprintf(stderr, "zonal-cli: %s\n", e.what());
  } catch (const StandardOutputError& e) {
    std::fprintf(stderr, "zonal-cli: %s\n", e.what());
  } catch (const JpegCodingError& e) {
    std::fprintf(stderr, "zonal-cli: libjpeg-turbo: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zonal-cli: %s\n", SystemError(ENOMEM).what());
  } catch (const std::exception& e) {
    // Nothing else is expected; if it happens, say what it was rather than abort.
    std::fprintf(stderr, "zonal-cli: %s\n", e.what());
  }
  return kExitFailure;
}

}  // namespace
}  // namespace zonal::cli

int main(int argc, char** argv) {
  errno = 0;
  return zonal::cli::CloseStandardOutput(zonal::cli::Run(argc, argv));
}
