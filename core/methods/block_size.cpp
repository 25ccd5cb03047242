// Block sizes: the list of sizes and their checks, and the stubs of what is being built.
#include <stdexcept>
#include <string>

#include "methods/block_basis.h"
#include "methods/methods.h"

namespace zonal {

namespace {
[[noreturn]] void NotYet() {
  throw std::logic_error("block sizes other than 8 are not built yet");
}
}  // namespace

bool IsBlockSize(int n) {
  for (int size : kBlockSizes) {
    if (size == n) return true;
  }
  return false;
}

std::string BlockSizeList() {
  return "2, 4, 8, 16 or 32";
}

void CheckBlockSize(int n) {
  if (!IsBlockSize(n)) {
    throw std::invalid_argument("block size " + std::to_string(n) + " is not one of " +
                                BlockSizeList());
  }
}

TooFewBlocks::TooFewBlocks(int size, std::size_t needed, std::size_t had)
    : std::invalid_argument("the klt at " + std::to_string(size) + " × " + std::to_string(size) +
                            " needs at least " + std::to_string(needed) +
                            " blocks to learn its basis from; the area has " + std::to_string(had)),
      size_(size),
      needed_(needed),
      had_(had) {}

int ZigzagPosition(int, int, int) {
  NotYet();
}
double PositionBits(Rule, int, int) {
  NotYet();
}
SizedBasis::SizedBasis(std::shared_ptr<const Values> values) : values_(std::move(values)) {}
const SizedBasis& SizedBasis::Fixed(Transform, int) {
  NotYet();
}
Transform SizedBasis::transform() const {
  return values_->transform;
}
int SizedBasis::size() const {
  return values_->n;
}
int SizedBasis::count() const {
  return values_->count;
}
double SizedBasis::at(int u, int v, int x, int y) const {
  const int n = values_->n;
  return values_->images[static_cast<std::size_t>(u * n + v) * values_->count + y * n + x];
}
std::span<const double> SizedBasis::image(int u, int v) const {
  return {values_->images.data() + static_cast<std::size_t>(u * values_->n + v) * values_->count,
          static_cast<std::size_t>(values_->count)};
}
int SizedBasis::frequency(int u, int v) const {
  return values_->frequency[u * values_->n + v];
}
int SizedBasis::maxFrequency() const {
  NotYet();
}
int SizedBasis::ZoneKept(std::int32_t) const {
  NotYet();
}
std::span<const Frequency> SizedBasis::order() const {
  return values_->order;
}
int SizedBasis::rank(int u, int v) const {
  return values_->rank[u * values_->n + v];
}
std::vector<double> SizedBasis::Coefficients(std::span<const double>) const {
  NotYet();
}
std::vector<double> SizedBasis::Rebuild(std::span<const double>, std::span<const bool>) const {
  NotYet();
}
SizedBasis SizedKltBasis(std::span<const std::uint8_t>, int) {
  NotYet();
}
bool IsSizedPassBlock(int, int, int) {
  NotYet();
}
SizedBlockInspection InspectSizedBlock(const AreaAnalysis&, int, int, Rule, std::int32_t) {
  NotYet();
}
std::string SizedBlockInspectionText(const SizedBlockInspection&) {
  NotYet();
}
int BlockSweepKept(double, int) {
  NotYet();
}
void CheckBlockFraction(double) {
  NotYet();
}
int BlockSweepSteps() {
  return 25;
}
std::vector<BlockSweepRow> BlockSweep(const Picture&, Rule, double, bool, ProgressIndicator*) {
  NotYet();
}
std::string BlockSweepHeader() {
  return "transform\tblock\tkept\tmse\tpsnr_db\tssim\tenergy\tcoding_gain_db\n";
}
std::string BlockSweepLine(const BlockSweepRow&) {
  NotYet();
}
std::string BlockSweepTable(std::span<const BlockSweepRow>) {
  NotYet();
}
std::vector<int> SweepParameters(const SizedBasis&, Rule) {
  NotYet();
}
bool CompareLeavesOutKlt(const Picture&, bool, int) {
  NotYet();
}

}  // namespace zonal
