// The sweeps: an area analysis's figures at every N or K of a rule, each block rebuilt once for
// all of them, and the method table of a picture (every transform, every rule, every parameter)
// made from them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter/pass.h"
#include "methods/analysis_data.h"
#include "methods/kernels.h"
#include "methods/methods.h"
#include "methods/sized_analysis.h"
#include "picture/picture.h"
#include "quality/ssim.h"
#include "threads/threads.h"

namespace zonal {

namespace {

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

}  // namespace

std::vector<int> SweepParameters(const Basis& basis, Rule rule) {
  const int last = rule == Rule::kZone ? basis.maxFrequency() : kCoefficientCount;
  std::vector<int> all;
  for (int p = 0; p <= last; ++p) all.push_back(p);
  return all;
}

std::vector<MethodFigures> AreaAnalysis::Sweep(Rule rule, ProgressIndicator* progress,
                                               bool ssim) const {
  const std::vector<int> parameters =
      sized_ ? SweepParameters(*sized_->basis, rule) : SweepParameters(data_->basis, rule);
  return SweepAt(rule, parameters, progress, ssim);
}

std::vector<MethodFigures> AreaAnalysis::SweepAt(Rule rule, std::span<const int> parameters,
                                                 ProgressIndicator* progress, bool ssim) const {
  if (sized_) return sized_->Sweep(rule, parameters, progress, ssim);
  const Data& d = *data_;
  int previous = 0;
  for (int p : parameters) {
    const int k = d.Kept(rule, p);
    if (k < previous) throw std::invalid_argument("a sweep's parameters must not keep fewer");
    previous = k;
  }
  NoProgress quiet;
  ProgressIndicator& steps = progress ? *progress : quiet;
  std::vector<MethodFigures> all;
  if (IsExactMethod({d.transform, rule})) {
    SourceSimilarity similarity(d.source, d.width, d.height);
    for (int n : parameters) {
      const int k = d.Kept(rule, n);
      all.push_back(d.Measure(rule, n, k, Result(rule, n), d.Energy(rule, k), similarity, ssim));
      steps.Step();
    }
    return all;
  }
  // The pictures are made a group of parameters at a time, each block going through the group's
  // steps at once (RebuildBlocks); between groups each block keeps its running sums and its kept
  // energy. A group holds as many pictures as fit in kSweepBytes.
  constexpr std::size_t kSweepBytes = std::size_t{16} << 20;
  const std::size_t blocks = d.blocks();
  const std::size_t picture = std::max<std::size_t>(d.source.size(), 1);
  const std::size_t group = std::clamp<std::size_t>(kSweepBytes / picture, 1,
                                                    std::max<std::size_t>(parameters.size(), 1));
  const bool oneGroup = group >= parameters.size();
  std::vector<double> sums(oneGroup ? 0 : blocks * 64, 0.0);
  std::vector<double> blockEnergy(rule == Rule::kLargest ? blocks : 0, 0.0);
  // Every level of a group's pictures is written before it is read: no need to clear them.
  const std::unique_ptr<std::uint8_t[]> held(new std::uint8_t[group * d.source.size()]);
  std::vector<std::uint8_t*> pictures(group);
  for (std::size_t i = 0; i < group; ++i) pictures[i] = held.get() + i * d.source.size();
  SourceSimilarity similarity(d.source, d.width, d.height);
  double keptEnergy = 0.0;
  int done = 0;
  for (std::size_t start = 0; start < parameters.size(); start += group) {
    const std::size_t count = std::min(group, parameters.size() - start);
    std::vector<int> counts(count);
    for (std::size_t i = 0; i < count; ++i) counts[i] = d.Kept(rule, parameters[start + i]);
    std::vector<double> keptSteps(count, 0.0);
    kernels::RebuildBlocks(d.basis.rows(), d.coefficients.get(), d.Order(rule, 0),
                           rule == Rule::kLargest ? 64 : 0, done, counts.data(),
                           static_cast<int>(count), blocks, oneGroup ? nullptr : sums.data(),
                           rule == Rule::kLargest ? blockEnergy.data() : nullptr, keptSteps.data(),
                           d.shape(), pictures.data());
    std::vector<double> energies(count, 1.0);
    for (std::size_t i = 0; i < count; ++i) {
      const int k = counts[i];
      if (d.totalEnergy != 0.0) {
        if (rule == Rule::kLargest) {
          energies[i] = keptSteps[i] / d.totalEnergy;
        } else {
          for (int j = done; j < k; ++j) keptEnergy += d.energy[d.Order(rule, 0)[j]];
          energies[i] = keptEnergy / d.totalEnergy;
        }
      }
      done = k;
    }
    // The group's pictures measured side by side on the core's threads, each on its own.
    std::vector<MethodFigures> measured(count);
    ParallelFor(count, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) {
        measured[i] = d.Measure(rule, parameters[start + i], counts[i],
                                {pictures[i], d.source.size()}, energies[i], similarity, ssim);
      }
    });
    for (const MethodFigures& f : measured) {
      all.push_back(f);
      steps.Step();
    }
  }
  return all;
}

int CompareSteps(const Picture& source, bool whole, int block) {
  int steps = 0;
  const int count = block * block;
  for (Transform t : kTransforms) {
    if (t == Transform::kKlt && CompareLeavesOutKlt(source, whole, block)) continue;
    const int zones = t == Transform::kKlt ? count : SizedBasis::Fixed(t, block).maxFrequency() + 1;
    steps += zones + 3 * (count + 1);
  }
  return steps;
}

std::vector<MethodFigures> CompareMethods(const Picture& source, bool whole,
                                          ProgressIndicator* progress, int block) {
  std::vector<MethodFigures> all;
  for (Transform t : kTransforms) {
    if (t == Transform::kKlt && CompareLeavesOutKlt(source, whole, block)) continue;
    const AreaAnalysis analysis(source, t, whole, block);
    std::vector<MethodFigures> zigzag = analysis.Sweep(Rule::kZigzag, progress);
    if (t == Transform::kDct && block == kDefaultBlockSize) {
      const std::vector<MethodFigures> zone = analysis.Sweep(Rule::kZone, progress);
      all.insert(all.end(), zone.begin(), zone.end());
    } else {
      // The zone N keeps what zigzag keeps at K = ZoneKept(N), added in the same order: the
      // same picture, so the same figures.
      for (int n : SweepParameters(analysis.sizedBasis(), Rule::kZone)) {
        MethodFigures row = zigzag[static_cast<std::size_t>(analysis.sizedBasis().ZoneKept(n))];
        row.method.rule = Rule::kZone;
        row.zone = n;
        row.positionBits = 0;
        all.push_back(row);
        if (progress) progress->Step();
      }
    }
    all.insert(all.end(), zigzag.begin(), zigzag.end());
    for (Rule rule : {Rule::kVariance, Rule::kLargest}) {
      const std::vector<MethodFigures> rows = analysis.Sweep(rule, progress);
      all.insert(all.end(), rows.begin(), rows.end());
    }
  }
  return all;
}

std::string CompareTable(const Picture& source, bool whole, int block) {
  return MethodTable(CompareMethods(source, whole, nullptr, block));
}

}  // namespace zonal
