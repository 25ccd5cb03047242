// The decoder against the BMP conformance corpus: every good file reads as its reference
// picture; every questionable and bad file gives a picture or a ZonalError, never a crash, and
// a questionable file that decodes matches its reference unless it is listed below.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "io/bmp.h"
#include "picture/error.h"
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
  std::string problem;    // why the index could not be read; the entry then stands for that
};

// Names the file in failure messages instead of dumping the struct's bytes.
void PrintTo(const SuiteFile& f, std::ostream* out) {
  *out << (f.problem.empty() ? f.file : f.problem);
}

// Reads the corpus's index: a line of column names, then one line per file with at least the
// file, its class and its reference. False, with the reason in `error`, when the index is missing
// or unreadable, lists no file, or has a line without those three columns.
bool ReadIndex(const fs::path& path, std::vector<SuiteFile>& files, std::string& error) {
  files.clear();
  std::ifstream index(path);
  std::string line;
  if (!index || !std::getline(index, line)) {
    error = "no index at " + path.string();
    return false;
  }
  for (int number = 2; std::getline(index, line); ++number) {
    std::istringstream fields(line);
    SuiteFile f;
    if (!std::getline(fields, f.file, '\t') || !std::getline(fields, f.klass, '\t') ||
        !std::getline(fields, f.reference, '\t') || f.file.empty() || f.klass.empty()) {
      error = path.string() + " line " + std::to_string(number) + ": fewer than three columns";
      return false;
    }
    files.push_back(f);
  }
  if (files.empty()) {
    error = path.string() + " lists no file";
    return false;
  }
  return true;
}

// The corpus's files as test parameters. An index that cannot be read becomes one entry that
// carries the reason, so that the suite fails instead of running on nothing.
std::vector<SuiteFile> CorpusFiles() {
  std::vector<SuiteFile> files;
  std::string error;
  if (!ReadIndex(kSuiteDir / "index.tsv", files, error)) return {{"no index", "", "-", error}};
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
  ASSERT_EQ(f.problem, "");
  ASSERT_TRUE(fs::is_regular_file(kSuiteDir / f.file)) << f.file << " is not in the corpus";
  if (f.klass == "good") {
    ASSERT_EQ(fs::path(f.reference).extension(), ".png") << "a good file needs a reference";
  }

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

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteTest, ::testing::ValuesIn(CorpusFiles()), TestName);

// A missing, empty or broken index is a failure, never a run over nothing.
TEST(BmpSuiteIndex, RefusesAnIndexThatListsNothing) {
  const fs::path dir =
      fs::temp_directory_path() / ("zonal_bmpsuite_index_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* name;
    const char* text;  // nullptr: no file at all
  } cases[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"column names only", "file\tclass\treference\tnote\n"},
      // The class and reference columns are gone: the line names nothing to check.
      {"two columns", "file\tclass\treference\tnote\ng/pal1.bmp\tgood\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "index.tsv";
    fs::remove(path);
    if (c.text != nullptr) std::ofstream(path) << c.text;
    std::vector<SuiteFile> files;
    std::string error;
    EXPECT_FALSE(ReadIndex(path, files, error));
    EXPECT_NE(error, "");
  }
  fs::remove_all(dir);
}

// The index and the folders agree: every picture in g/, q/ and b/ is listed, under the class its
// folder stands for, so that none escapes the test above.
TEST(BmpSuiteIndex, ListsEveryPictureOfTheCorpus) {
  std::vector<SuiteFile> files;
  std::string error;
  ASSERT_TRUE(ReadIndex(kSuiteDir / "index.tsv", files, error)) << error;
  const std::map<std::string, std::string> classOfFolder = {
      {"g", "good"}, {"q", "questionable"}, {"b", "bad"}};
  std::map<std::string, std::string> listed;
  for (const SuiteFile& f : files) listed[f.file] = f.klass;
  std::map<std::string, int> perClass;
  for (const auto& [folder, klass] : classOfFolder) {
    for (const auto& entry : fs::directory_iterator(kSuiteDir / folder)) {
      const std::string name = folder + "/" + entry.path().filename().string();
      if (entry.path().extension() != ".bmp") continue;
      const auto found = listed.find(name);
      if (found == listed.end()) {
        ADD_FAILURE() << name << " is not in the index";
        continue;
      }
      EXPECT_EQ(found->second, klass) << name;
      ++perClass[klass];
    }
  }
  EXPECT_EQ(perClass["good"], 27) << "BMP Suite 2.8 has 27 good files";
  std::cout << "[ corpus   ] " << perClass["good"] << " good, " << perClass["questionable"]
            << " questionable and " << perClass["bad"] << " bad files from " << kSuiteDir.string()
            << "\n";
}

}  // namespace
}  // namespace zonal
