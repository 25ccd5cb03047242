// Helpers for the PNG and JPEG reader tests: the test data folder, whole files, reference
// pictures stored as binary PPM, and a comparison that names the first differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/error.h"
#include "picture/picture.h"

namespace zonal::testing {

inline const std::filesystem::path kTestData = ZONAL_TEST_DATA;

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A binary PPM (P6, maxval 255, no comments) as a picture; the empty picture when unreadable.
inline Picture ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return Picture();
  Picture p(width, height, kBlack);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    for (int x = 0; x < width; ++x) {
      p.setPixel(x, y, MakeColor(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]));
    }
  }
  return in ? p : Picture();
}

// Equal pictures, or a message naming the size or the first pixel that differs.
inline ::testing::AssertionResult SamePicture(const Picture& got, const Picture& want) {
  if (got.width() != want.width() || got.height() != want.height()) {
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                         << ", want " << want.width() << "x" << want.height();
  }
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      if (got.pixel(x, y) != want.pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, want %06X", x, y, got.pixel(x, y),
                      want.pixel(x, y));
        return ::testing::AssertionFailure() << text;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether row y is all black.
inline bool BlackRow(const Picture& p, int y) {
  for (int x = 0; x < p.width(); ++x) {
    if (p.pixel(x, y) != kBlack) return false;
  }
  return true;
}

// Whether row y of two pictures of the same width is the same.
inline bool SameRow(const Picture& a, const Picture& b, int y) {
  for (int x = 0; x < a.width(); ++x) {
    if (a.pixel(x, y) != b.pixel(x, y)) return false;
  }
  return true;
}

// A file a reader must refuse: why it is bad, its bytes, and the error it must give (the kind,
// and the message or its start).
struct RefusedFile {
  const char* why;
  Bytes bytes;
  ErrorKind kind;
  const char* message;
};

// Checks that `decode` refuses every file of `cases` as it says.
template <class Decode, std::size_t N>
void ExpectRefused(const RefusedFile (&cases)[N], Decode decode) {
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.why);
    try {
      decode(c.bytes);
      ADD_FAILURE() << "read without complaint";
    } catch (const ZonalError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
}

}  // namespace zonal::testing
