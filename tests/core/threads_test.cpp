// The core's threads: the count ZONAL_THREADS asks for, and ParallelFor's pieces. Whether the
// results depend on the count is checked end to end
// (CliTest.EveryInstructionSetLevelGivesTheSameBits runs with ZONAL_THREADS=1 and =3); the
// ThreadSanitizer run (label tsan) runs these tests and the threaded paths' own with four threads.
#include "threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "coding/coders.h"
#include "filter/whole_pass.h"
#include "methods/methods.h"
#include "quality/figures.h"
#include "test_support.h"

namespace zonal {
namespace {

TEST(Threads, ZonalThreadsNamesACountOrIsRefused) {
  const struct {
    const char* value;
    int count;
    bool refused;
  } cases[] = {
      {nullptr, 6, false}, {"", 6, false},        {"1", 1, false},
      {"12", 12, false},   {"1024", 1024, false}, {"0", 6, true},
      {"1025", 6, true},   {"-1", 6, true},       {"+3", 6, true},
      {" 3", 6, true},     {"3 ", 6, true},       {"3.0", 6, true},
      {"0x4", 6, true},    {"many", 6, true},     {"18446744073709551617", 6, true},
  };
  for (const auto& c : cases) {
    const std::string name = c.value ? c.value : "(unset)";
    std::string refusal = "left over";
    EXPECT_EQ(ChooseThreadCount(c.value, 6, refusal), c.count) << name;
    if (c.refused) {
      EXPECT_EQ(refusal,
                "ZONAL_THREADS=" + name + " names no count of threads (1 to 1024); using 6")
          << name;
    } else {
      EXPECT_EQ(refusal, "") << name;
    }
  }
  EXPECT_GE(AvailableProcessors(), 1);
  EXPECT_GE(ThreadCount(), 1);
}

// Every index in exactly one piece, no piece past the grain, whatever the count and the grain;
// pieces that start ParallelFor again share the threads and cover their own ranges too.
TEST(Threads, ParallelForCoversEveryIndexOnce) {
  for (const std::size_t count : {0u, 1u, 7u, 1000u, 100003u}) {
    for (const std::size_t grain : {0u, 1u, 16u, 1000u, 200000u}) {
      SCOPED_TRACE(std::to_string(count) + " in pieces of " + std::to_string(grain));
      const std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[count + 1]());
      std::atomic<bool> tooLarge = false;
      ParallelFor(count, grain, [&](std::size_t first, std::size_t last) {
        if (last - first > std::max<std::size_t>(grain, 1) && last - first != count) {
          tooLarge = true;
        }
        for (std::size_t i = first; i < last; ++i) seen[i]++;
      });
      EXPECT_FALSE(tooLarge);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
    }
  }
  std::vector<std::atomic<int>> inner(64 * 100);
  ParallelFor(64, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t outer = first; outer < last; ++outer) {
      ParallelFor(100, 7, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) inner[outer * 100 + i]++;
      });
    }
  });
  for (const std::atomic<int>& n : inner) ASSERT_EQ(n.load(), 1);
}

TEST(Threads, APiecesExceptionReachesTheCaller) {
  EXPECT_THROW(ParallelFor(1000, 10,
                           [](std::size_t first, std::size_t last) {
                             if (first <= 500 && 500 < last)
                               throw std::invalid_argument("piece failed");
                           }),
               std::invalid_argument);
}

// The assembly line: each item's stages in order, the first and last stages over the items in
// order, the last on the calling thread, never more than `inFlight` items under way, whatever the
// count and the room.
TEST(Threads, PipelineRunsEachStageInItsOrderWithinItsRoom) {
  for (const std::size_t count : {0u, 1u, 2u, 5u, 300u}) {
    for (const std::size_t inFlight : {0u, 1u, 2u, 3u, 8u, 64u}) {
      SCOPED_TRACE(std::to_string(count) + " items, room for " + std::to_string(inFlight));
      std::vector<std::atomic<int>> stage(count);  // the last stage each item has finished
      std::atomic<int> underWay = 0;
      std::atomic<int> mostUnderWay = 0;
      std::atomic<bool> wrongOrder = false;
      std::size_t nextFirst = 0, nextLast = 0;  // each touched by its own serial stage only
      const std::thread::id caller = std::this_thread::get_id();
      bool lastOnCaller = true;
      RunPipeline(
          count, inFlight,
          [&](std::size_t i) {
            if (i != nextFirst++ || stage[i] != 0) wrongOrder = true;
            const int now = ++underWay;
            int most = mostUnderWay;
            while (now > most && !mostUnderWay.compare_exchange_weak(most, now)) {
            }
            stage[i] = 1;
          },
          [&](std::size_t i) {
            if (stage[i] != 1) wrongOrder = true;
            stage[i] = 2;
          },
          [&](std::size_t i) {
            if (i != nextLast++ || stage[i] != 2) wrongOrder = true;
            if (std::this_thread::get_id() != caller) lastOnCaller = false;
            stage[i] = 3;
            --underWay;
          });
      EXPECT_FALSE(wrongOrder);
      EXPECT_TRUE(lastOnCaller);
      EXPECT_EQ(nextFirst, count);
      EXPECT_EQ(nextLast, count);
      EXPECT_LE(mostUnderWay.load(), static_cast<int>(std::max<std::size_t>(inFlight, 1)));
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(stage[i].load(), 3) << i;
    }
  }
}

// A stage's exception stops the line and reaches the caller once every stage under way has
// returned, and the last stage takes no item past the one that failed.
TEST(Threads, APipelineStagesExceptionStopsTheLine) {
  for (const int failing : {0, 1, 2}) {
    SCOPED_TRACE("stage " + std::to_string(failing));
    std::atomic<int> running = 0;
    std::atomic<std::size_t> lastSeen = 0;
    const auto stage = [&](int which) {
      return [&, which](std::size_t i) {
        ++running;
        if (which == failing && i == 40) {
          --running;
          throw std::invalid_argument("stage failed");
        }
        if (which == 2) lastSeen = i;
        --running;
      };
    };
    EXPECT_THROW(RunPipeline(100000, 8, stage(0), stage(1), stage(2)), std::invalid_argument);
    EXPECT_EQ(running.load(), 0);
    // The last stage went no further than the failed item; a failure before it may also stop items
    // already under way.
    if (failing == 2) {
      EXPECT_EQ(lastSeen.load(), 39u);
    } else {
      EXPECT_LE(lastSeen.load(), 39u);
    }
  }
}

// The threaded paths of whole pictures and tables, on a picture whose size is no multiple of 8
// and whose areas split unevenly: what the ThreadSanitizer run exercises. Each is held against a
// form of the same figure made another way: the sweep against single figures, the whole pass's
// rows against the analysis's exact picture, the rate table's rows against single codings.
TEST(Threads, WholePicturePathsAgreeWithTheirSingleForms) {
  const Picture source = test::MadeUpPhoto(203, 157, 5);
  for (const Transform transform : {Transform::kDct, Transform::kKlt}) {
    const AreaAnalysis analysis(source, transform, true);
    for (const Rule rule : {Rule::kZigzag, Rule::kLargest}) {
      const std::vector<MethodFigures> sweep = analysis.Sweep(rule);
      for (const int k : {0, 5, 64}) {
        const MethodFigures single = analysis.Figures(rule, k);
        EXPECT_EQ(sweep[static_cast<std::size_t>(k)].mse, single.mse);
        EXPECT_EQ(sweep[static_cast<std::size_t>(k)].ssim, single.ssim);
        EXPECT_EQ(sweep[static_cast<std::size_t>(k)].energy, single.energy);
      }
    }
    if (transform == Transform::kDct) {
      QualityFigures figures;
      test::CountingProgress progress;
      struct Both : PassRowSink {
        QualityFigures* figures;
        std::vector<std::uint8_t> levels;
        int width = 0;
        void row(int y, std::span<const std::uint8_t> result,
                 std::span<const std::uint8_t> source) override {
          figures->row(y, result, source);
          std::copy(result.begin(), result.end(),
                    levels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
      } both;
      both.figures = &figures;
      both.width = source.width();
      both.levels.resize(static_cast<std::size_t>(source.width()) * source.height());
      RunWholePass(source, 3, both, progress);
      EXPECT_EQ(both.levels, analysis.Result(Rule::kZone, 3));
      EXPECT_EQ(figures.figures(3).ssim, analysis.Figures(Rule::kZone, 3).ssim);
      EXPECT_EQ(progress.steps, WholePassSteps(source.height()));
    }
  }
  const CodingAnalysis coding(ReadArea(source, true));
  const std::vector<RdRow> table = coding.RdTable(kDefaultQuality, false);
  for (const auto& [coder, parameter, row] :
       {std::tuple{Coder::kJpeg, 40, std::size_t{39}},
        std::tuple{Coder::kLibjpeg, 90, std::size_t{189}},
        std::tuple{Coder::kAllocation, 64, std::size_t{208}}}) {
    const RdRow single = coding.Measure(std::string(CoderName(coder)), parameter,
                                        coding.Code({coder, parameter, kAllCoefficients, false}));
    EXPECT_EQ(table[row].coder, single.coder);
    EXPECT_EQ(table[row].parameter, single.parameter);
    EXPECT_EQ(table[row].bitsPerPixel, single.bitsPerPixel);
    EXPECT_EQ(table[row].mse, single.mse);
    EXPECT_EQ(table[row].ssim, single.ssim);
  }
}

// The same at another block size: the analysis's blocks, sums and klt products, the sweep, the
// block sweep's rows and the allocation coder's rate rows at n, each against a single form.
TEST(Threads, BlockSizePathsAgreeWithTheirSingleForms) {
  const Picture source = test::MadeUpPhoto(403, 211, 9);  // 26 × 14 blocks of 16 × 16
  for (const Transform transform : {Transform::kHaar, Transform::kKlt}) {
    const AreaAnalysis analysis(source, transform, true, 16);
    for (const Rule rule : {Rule::kVariance, Rule::kLargest}) {
      const std::vector<int> chosen = {0, 7, 100, 256};
      const std::vector<MethodFigures> sweep = analysis.SweepAt(rule, chosen);
      for (std::size_t i = 0; i < chosen.size(); ++i) {
        const MethodFigures single = analysis.Figures(rule, chosen[i]);
        EXPECT_EQ(sweep[i].mse, single.mse);
        EXPECT_EQ(sweep[i].ssim, single.ssim);
        EXPECT_EQ(sweep[i].energy, single.energy);
      }
    }
  }
  const std::vector<BlockSweepRow> rows = BlockSweep(source, Rule::kLargest, 0.125, true);
  const BlockSweepRow& wht4 = rows[2 * kBlockSizes.size() + 1];
  ASSERT_EQ(wht4.block, 4);
  const MethodFigures alone =
      AreaAnalysis(source, Transform::kWht, true, 4).Figures(Rule::kLargest, wht4.kept);
  EXPECT_EQ(wht4.mse, alone.mse);
  EXPECT_EQ(wht4.ssim, alone.ssim);
  const CodingAnalysis coding(ReadArea(source, true), 16);
  const std::vector<RdRow> curve =
      coding.CurveRows(RdCurve::kAllocation, kDefaultQuality, false, true);
  const int budget = 5 * RdBudgetStep(16);
  const RdRow single =
      coding.Measure("allocation", budget, coding.Code({Coder::kAllocation, budget}));
  EXPECT_EQ(curve[5].parameter, budget);
  EXPECT_EQ(curve[5].bitsPerPixel, single.bitsPerPixel);
  EXPECT_EQ(curve[5].mse, single.mse);
  EXPECT_EQ(curve[5].ssim, single.ssim);
}

}  // namespace
}  // namespace zonal
