// The decoder against the BMP conformance corpus: every good file reads as its reference
// picture; every questionable and bad file gives a picture or a ZonalError, never a crash, and
// a questionable file that decodes matches its reference unless it is listed below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "error.h"
#include "png_reader.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;

const fs::path kSuiteDir = ZONAL_BMPSUITE_DIR;

// Questionable files whose reference differs from our reading, each with the reason and the
// largest difference per channel that the reason explains.
struct KnownDifference {
  const char* reason;
  int tolerance;
};
const std::map<std::string, KnownDifference> kKnownDifferences = {
    // Channels wider than 8 bits keep their top 8 bits; the references round them instead, so
    // some levels come out one lower.
    {"q/rgb16-3103.bmp", {"10-bit green keeps its top 8 bits; the reference rounds", 1}},
    {"q/rgb32-111110.bmp",
     {"11 and 10-bit channels keep their top 8 bits; the reference rounds", 1}},
    {"q/rgba32-1010102.bmp", {"10-bit channels keep their top 8 bits; the reference rounds", 1}},
};

struct SuiteFile {
  std::string file;       // path inside the corpus
  std::string klass;      // good, questionable or bad
  std::string reference;  // reference picture, or "-"
};

// Names the file in failure messages instead of dumping the struct's bytes.
void PrintTo(const SuiteFile& f, std::ostream* out) {
  *out << f.file;
}

std::vector<SuiteFile> ReadIndex() {
  std::vector<SuiteFile> files;
  std::ifstream index(kSuiteDir / "index.tsv");
  std::string line;
  std::getline(index, line);  // column names
  while (std::getline(index, line)) {
    std::istringstream fields(line);
    SuiteFile f;
    if (std::getline(fields, f.file, '\t') && std::getline(fields, f.klass, '\t') &&
        std::getline(fields, f.reference, '\t')) {
      files.push_back(f);
    }
  }
  // One stand-in entry so that the suite reports itself as skipped when the corpus is absent.
  if (files.empty()) files.push_back({"absent", "absent", "-"});
  return files;
}

std::string TestName(const ::testing::TestParamInfo<SuiteFile>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Differences between a decoded picture and its reference, skipping the pixels the reference
// leaves transparent (undefined). A 16-bit reference sample matches the 8-bit one either as its
// top 8 bits or rounded, the two ways a channel reaches 8 bits.
struct Comparison {
  std::string difference;  // empty when the pictures match
  int largest = 0;         // the largest difference in one channel, in 8-bit levels
};

Comparison Compare(const Picture& picture, const testing::PngImage& reference) {
  if (picture.width() != reference.width || picture.height() != reference.height) {
    return {"size " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) +
                " differs from the reference's " + std::to_string(reference.width) + "x" +
                std::to_string(reference.height),
            256};
  }
  // How far an 8-bit channel is from the reference's sample.
  auto distance = [&](std::uint8_t got, std::uint16_t want) {
    if (reference.sampleBits == 8) return std::abs(got - int{want});
    const int top = want >> 8;
    const int rounded = (want * 255 + 32767) / 65535;
    return std::min(std::abs(got - top), std::abs(got - rounded));
  };
  Comparison result;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const auto& want = reference.at(x, y);
      if (want[3] == 0) continue;
      const TColor got = picture.pixel(x, y);
      const int largest = std::max({distance(RedOf(got), want[0]), distance(GreenOf(got), want[1]),
                                    distance(BlueOf(got), want[2])});
      if (largest == 0) continue;
      result.largest = std::max(result.largest, largest);
      if (wrong++ == 0) {
        std::ostringstream s;
        s << "first at (" << x << ", " << y << "): got " << int{RedOf(got)} << ","
          << int{GreenOf(got)} << "," << int{BlueOf(got)} << " want " << want[0] << "," << want[1]
          << "," << want[2];
        first = s.str();
      }
    }
  }
  if (wrong != 0) result.difference = std::to_string(wrong) + " pixels differ; " + first;
  return result;
}

class BmpSuiteTest : public ::testing::TestWithParam<SuiteFile> {};

TEST_P(BmpSuiteTest, DecodesAsItsClassRequires) {
  const SuiteFile& f = GetParam();
  if (!fs::is_directory(kSuiteDir)) GTEST_SKIP() << "no BMP corpus at " << kSuiteDir;

  Picture picture;
  try {
    picture = LoadBmpFile((kSuiteDir / f.file).string());
  } catch (const ZonalError& e) {
    EXPECT_NE(f.klass, "good") << f.file << ": " << e.what();
    RecordProperty("outcome", e.what());
    return;
  }
  RecordProperty("outcome", "decoded");

  if (f.reference == "-" || fs::path(f.reference).extension() != ".png") return;
  std::string error;
  const auto reference = testing::ReadPng((kSuiteDir / f.reference).string(), &error);
  ASSERT_TRUE(reference.has_value()) << f.reference << ": " << error;
  const Comparison comparison = Compare(picture, *reference);
  if (comparison.difference.empty()) return;
  RecordProperty("difference", comparison.difference);
  // A bad file may read as it likes; a good one must match; a questionable one must match
  // unless its difference is known and stays within what the reason explains.
  if (f.klass == "bad") return;
  const auto known = kKnownDifferences.find(f.file);
  if (f.klass == "questionable" && known != kKnownDifferences.end() &&
      comparison.largest <= known->second.tolerance) {
    return;
  }
  ADD_FAILURE() << f.file << " differs from " << f.reference << ": " << comparison.difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteTest, ::testing::ValuesIn(ReadIndex()), TestName);

}  // namespace
}  // namespace zonal
