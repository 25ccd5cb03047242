// Hostile files kept in tests/data/fuzz-regressions/ (written by
// tests/tools/make_fuzz_regressions.py), each aimed at one check of the BMP, PNG and JPEG readers
// and of the header reader: every one must give exactly what index.tsv says, its picture's size or
// its refusal (the error's kind and message). A missing or empty index, a file it does not list or
// a listed file that is not there fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "format_files.h"
#include "io/bmp.h"
#include "io/byte_source.h"
#include "io/jpeg_read.h"
#include "io/picture_header.h"
#include "io/png_read.h"
#include "picture/error.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kTestData;
using testing::ReadBytes;

const char* KindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kCannotOpen:
      return "cannot-open";
    case ErrorKind::kMalformed:
      return "malformed";
    case ErrorKind::kUnsupported:
      return "unsupported";
    case ErrorKind::kStreamRead:
      return "stream-read";
    case ErrorKind::kSystem:
      return "system";
  }
  return "?";
}

// What a read gave, in the words of index.tsv: "reads WxH" or "size WxH" for a picture or a
// header's size, "refused KIND MESSAGE" for a ZonalError.
template <class Read>
std::string OutcomeOf(const char* sizeWord, Read read) {
  try {
    const auto [width, height] = read();
    return std::string(sizeWord) + " " + std::to_string(width) + "x" + std::to_string(height);
  } catch (const ZonalError& e) {
    return std::string("refused ") + KindName(e.kind()) + " " + e.what();
  }
}

// The expected outcome `want` holds when `got` is the same, to the message's last word; a message
// of more than one line (the system's, with its own text after the code) is held to its first
// line, whole, as index.tsv has one line for it.
::testing::AssertionResult Matches(const std::string& got, const std::string& want) {
  if (got == want || got.starts_with(want + "\n")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "gave \"" << got << "\", want \"" << want << "\"";
}

struct Entry {
  std::string reader;
  std::string header;
};

TEST(FuzzRegressions, EveryInputGivesWhatTheIndexSays) {
  const fs::path dir = kTestData / "fuzz-regressions";
  std::ifstream index(dir / "index.tsv");
  ASSERT_TRUE(index) << "no " << (dir / "index.tsv");
  std::map<std::string, Entry> entries;
  std::string line;
  std::getline(index, line);
  EXPECT_EQ(line, "file\treader\theader\twhy");
  while (std::getline(index, line)) {
    std::istringstream fields(line);
    std::string name;
    Entry entry;
    std::getline(fields, name, '\t');
    std::getline(fields, entry.reader, '\t');
    std::getline(fields, entry.header, '\t');
    ASSERT_TRUE(fields) << "a line without four fields: " << line;
    entries[name] = entry;
  }
  ASSERT_FALSE(entries.empty()) << "index.tsv lists no file";

  std::set<std::string> present;
  for (const auto& file : fs::directory_iterator(dir)) {
    const std::string name = file.path().filename().string();
    if (name == "index.tsv" || name == "README.md") continue;
    present.insert(name);
    EXPECT_TRUE(entries.contains(name)) << name << " is not in index.tsv";
  }

  for (const auto& [name, want] : entries) {
    SCOPED_TRACE(name);
    if (!present.contains(name)) {
      ADD_FAILURE() << "listed in index.tsv but missing";
      continue;
    }
    const Bytes bytes = ReadBytes(dir / name);
    const std::string extension = fs::path(name).extension().string();
    const auto size = [](const Picture& p) { return std::pair{p.width(), p.height()}; };
    if (extension == ".bmp") {
      EXPECT_TRUE(Matches(OutcomeOf("reads", [&] { return size(DecodeBmp(bytes)); }), want.reader));
      EXPECT_EQ(want.header, "-");
      continue;
    }
    ASSERT_TRUE(extension == ".png" || extension == ".jpg") << "an extension no reader takes";
    const bool png = extension == ".png";
    EXPECT_TRUE(Matches(OutcomeOf("reads",
                                  [&] {
                                    const MemorySource source(bytes);
                                    return size(png ? DecodePng(source) : DecodeJpeg(source));
                                  }),
                        want.reader));
    EXPECT_TRUE(Matches(OutcomeOf("size",
                                  [&] {
                                    const HeaderSize h = ReadHeaderSize(
                                        png ? HeaderType::kPng : HeaderType::kJpeg, bytes);
                                    return std::pair{h.width, h.height};
                                  }),
                        want.header));
  }
}

}  // namespace
}  // namespace zonal
