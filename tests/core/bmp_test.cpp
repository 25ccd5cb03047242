// The BMP decoder on small files built here: every header size, depth and compression, the
// forgiving cases (short data, odd offsets, RLE codes that go astray), every error message, and
// a file on disk read as its bytes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "io/bmp.h"
#include "picture/error.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;
using testing::BmpBuilder;

using Bytes = std::vector<std::uint8_t>;

// Feeds the decoder files assembled by BmpBuilder and compares the outcome with pictures written
// out by hand. Two tables carry most of the work: DecodeCases pairs files with expected pictures,
// ErrorCases pairs them with the kind of error, and one loop runs through each. Stored rows
// usually run from the bottom up while expected pictures list the top row first, so the two appear
// in opposite order. Later tests cover the largest size, a bound on reading from an endless
// source, and files loaded from a folder made for each test.
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);
// A palette whose entry 0 is not black, so that pixels left black stand out.
const std::vector<TColor> kFour = {kRed, kGreen, kBlue, kWhite};

// Values of the header's compression field. The last one brings four masks (16 bytes) after a
// 40-byte header, where plain bit fields bring three (12 bytes).
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Picks the overload that takes bytes in memory; the endless-stream test calls the one taking a
// ByteSource directly.
Picture Decode(const Bytes& bytes) {
  return DecodeBmp(std::span<const std::uint8_t>(bytes));
}

// A picture from its rows, top row first.
Picture Rows(int width, int height, const std::vector<TColor>& colours) {
  // The list must hold width * height colours, as the lookup is not range-checked. In a 3 x 2
  // picture, colour 4 lands at x 1, y 1.
  Picture p(width, height, kBlack);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      p.setPixel(x, y, colours[static_cast<std::size_t>(y * width + x)]);
  }
  return p;
}

// Used to end a file in the middle of a structure. A length above the file's size would append
// zeros instead, so callers pass a shorter one.
Bytes Cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// When ZONAL_WRITE_CASES names a folder, every crafted file is also written there (as seeds for
// the fuzzer), named after its case.
void MaybeWriteCase(const std::string& name, const Bytes& bytes) {
  // Read at run time, so an ordinary test run with the variable unset or empty writes nothing.
  const char* dir = std::getenv("ZONAL_WRITE_CASES");
  if (dir == nullptr || *dir == '\0') return;
  std::string file;
  // Other characters become underscores: "header 40" is written as header_40.bmp. Names that
  // differ only in punctuation would overwrite each other. The cast matters because isalnum is
  // undefined for negative values.
  for (const char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  std::ofstream(fs::path(dir) / (file + ".bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string Describe(const Picture& p) {
  std::string s = std::to_string(p.width()) + "x" + std::to_string(p.height()) + ":";
  // Only the top left 8 x 8 pixels are printed, which keeps the message of a failed comparison
  // short for large pictures.
  for (int y = 0; y < p.height() && y < 8; ++y) {
    s += "\n ";
    for (int x = 0; x < p.width() && x < 8; ++x) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " %06X", p.pixel(x, y));
      s += buf;
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Every header size reads the same 8-bit picture.

class HeaderSizeTest : public ::testing::TestWithParam<std::uint32_t> {};

// The 12- and 16-byte headers have no field for the number of colours, so with them only the data
// offset marks where the four-entry table ends. The 12-byte one also stores 3 bytes per entry
// instead of 4.
TEST_P(HeaderSizeTest, ReadsPalettePicture) {
  const Bytes file = BmpBuilder(3, 2, 8, GetParam())
                         .palette(kFour)
                         .rows({{0, 1, 2}, {3, 0, 1}})  // bottom row first
                         .bytes();
  MaybeWriteCase("header " + std::to_string(GetParam()), file);
  // The second stored row, 3 0 1, is the top one: white, red, green. The first, 0 1 2, ends up
  // below it as red, green, blue.
  const Picture expected = Rows(3, 2, {kWhite, kRed, kGreen, kRed, kGreen, kBlue});
  EXPECT_EQ(Decode(file), expected) << Describe(Decode(file));
}

// 12 is the core header, 16 and 64 are the short and full OS/2 2.x forms, and 40 to 124 without 64
// are the Windows ones.
INSTANTIATE_TEST_SUITE_P(BmpHeaders, HeaderSizeTest,
                         ::testing::Values(12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u));

// ---------------------------------------------------------------------------------------------
// Depths, masks, layouts and the placement of table and data.

struct DecodeCase {
  // Labels a failure and also names the written file, so it should stay distinct once punctuation
  // is replaced.
  const char* name;
  Bytes file;
  Picture expected;
};

// Builds the table anew on each call. One layout worth tracing is the file that ends early: 54
// bytes of headers, a full 12-byte bottom row, then 5 bytes of the next row. Those 5 hold one
// whole 3-byte pixel, so a single green one appears and the 2 bytes left over are dropped.
std::vector<DecodeCase> DecodeCases() {
  std::vector<TColor> greys;
  // Steps of 17 spread 16 entries evenly from 0 to 255, so an index can be read back from its
  // grey: 8 gives 136 and 15 gives 255.
  for (int i = 0; i < 16; ++i) greys.push_back(Grey(static_cast<std::uint8_t>(i * 17)));
  // In the 1-bit case the leftmost pixel is the high bit: 1 0 1 1 0 0 1 0 packs into 0xB2, the
  // ninth pixel into 0x80, and two zero bytes pad the row to 4.
  const std::vector<TColor> blackWhite = {kBlack, kWhite};

  // Channels narrower than 8 bits are scaled by 255 / (2^bits - 1) and rounded: in 5 bits 1 gives
  // 8 and 16 gives 132, in 6 bits 1 gives 4, in 3 bits 3 gives 109 and 4 gives 146. Wider channels
  // keep their top 8 bits: the 10-bit green 0x201 becomes 128 and 0x0FF becomes 63, the 21-bit
  // blue 0x100000 becomes 128. In the run-length cases, pixels the codes do not reach must be
  // black, which the palette's red entry 0 makes visible.
  return {
      {"1 bit, 9 pixels cross a byte",
       BmpBuilder(9, 1, 1).palette(blackWhite).rows({{1, 0, 1, 1, 0, 0, 1, 0, 1}}).bytes(),
       Rows(9, 1, {kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite})},
      {"2 bits", BmpBuilder(5, 1, 2).palette(kFour).rows({{0, 1, 2, 3, 2}}).bytes(),
       Rows(5, 1, {kRed, kGreen, kBlue, kWhite, kBlue})},
      {"4 bits, odd width",
       BmpBuilder(3, 2, 4).palette(greys).rows({{0, 15, 7}, {8, 1, 14}}).bytes(),
       Rows(3, 2, {Grey(136), Grey(17), Grey(238), Grey(0), Grey(255), Grey(119)})},
      {"24 bits, rows padded to 4 bytes",
       BmpBuilder(3, 2, 24).rows({{0xFF0000, 0x00FF00, 0x123456}, {0x0000FF, 0xFFFFFF, 0}}).bytes(),
       Rows(3, 2, {kBlue, kWhite, kBlack, kRed, kGreen, MakeColor(0x12, 0x34, 0x56)})},
      {"16 bits default x555: 5-bit channels scaled to 255, top bit unused",
       BmpBuilder(5, 1, 16).rows({{0x7FFF, 0x7C00, 0x0001, 0x0200, 0x8000}}).bytes(),
       Rows(5, 1, {kWhite, kRed, MakeColor(0, 0, 8), MakeColor(0, 132, 0), kBlack})},
      {"32 bits default x888: top byte unused",
       BmpBuilder(2, 1, 32).rows({{0xFF123456, 0x00ABCDEF}}).bytes(),
       Rows(2, 1, {MakeColor(0x12, 0x34, 0x56), MakeColor(0xAB, 0xCD, 0xEF)})},
      {"16 bits 565 masks after a 40-byte header",
       BmpBuilder(4, 1, 16)
           .compression(kBitFields)
           .masks({0xF800, 0x07E0, 0x001F})
           .rows({{0x07E0, 0x0020, 0xF800, 0x0800}})
           .bytes(),
       Rows(4, 1, {kGreen, MakeColor(0, 4, 0), kRed, MakeColor(8, 0, 0)})},
      {"32 bits, 1-bit red, 10-bit green, 21-bit blue: narrow scaled, wide keep top 8 bits",
       BmpBuilder(3, 1, 32)
           .compression(kBitFields)
           .masks({0x00000001, 0x000007FE, 0xFFFFF800})
           .rows({{1 | (0x3FFu << 1) | (0x1FFFFFu << 11), (0x201u << 1) | (0x100000u << 11),
                   1 | (0x0FFu << 1)}})
           .bytes(),
       Rows(3, 1, {kWhite, MakeColor(0, 128, 128), MakeColor(255, 63, 0)})},
      {"16 bits, 3-bit red, 2-bit green, no blue, masks in a 56-byte header",
       BmpBuilder(2, 1, 16, 56)
           .compression(kBitFields)
           .masks({0x0007, 0x0018, 0, 0xF000})
           .rows({{0xF000 | 3 | (1 << 3), 4 | (2 << 3)}})
           .bytes(),
       Rows(2, 1, {MakeColor(109, 85, 0), MakeColor(146, 170, 0)})},
      {"32 bits, channels swapped by masks in a 52-byte header",
       BmpBuilder(1, 1, 32, 52)
           .compression(kBitFields)
           .masks({0x0000FF, 0x00FF00, 0xFF0000})
           .rows({{0x00332211}})
           .bytes(),
       Rows(1, 1, {MakeColor(0x11, 0x22, 0x33)})},
      {"alpha bit fields: 16 bytes of masks after a 40-byte header, alpha ignored",
       BmpBuilder(1, 1, 32)
           .compression(kAlphaBitFields)
           .masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000})
           .rows({{0x80102030}})
           .bytes(),
       Rows(1, 1, {MakeColor(0x10, 0x20, 0x30)})},
      {"masks in a v5 header are not used without bit-field compression",
       BmpBuilder(1, 1, 32, 124).masks({0xFF, 0xFF00, 0xFF0000}).rows({{0x00112233}}).bytes(),
       Rows(1, 1, {MakeColor(0x11, 0x22, 0x33)})},
      {"top-down rows", BmpBuilder(2, -2, 8).palette(kFour).rows({{0, 1}, {2, 3}}).bytes(),
       Rows(2, 2, {kRed, kGreen, kBlue, kWhite})},
      {"palette index beyond the palette reads black",
       BmpBuilder(4, 1, 8).palette({kRed, kGreen}).rows({{0, 1, 2, 255}}).bytes(),
       Rows(4, 1, {kRed, kGreen, kBlack, kBlack})},
      {"colour table beside 16-bit pixels is skipped",
       BmpBuilder(1, 1, 16).palette(kFour).rows({{0x001F}}).bytes(), Rows(1, 1, {kBlue})},
      {"colours used above 2^depth: 2 entries read, data after all 3",
       BmpBuilder(2, 1, 1).palette({kRed, kGreen, kBlue}).dataOffset(0).rows({{1, 0}}).bytes(),
       Rows(2, 1, {kGreen, kRed})},
      {"data offset 0: data right after the colour table",
       BmpBuilder(2, 1, 8).palette(kFour).dataOffset(0).rows({{3, 2}}).bytes(),
       Rows(2, 1, {kWhite, kBlue})},
      {"data offset inside the headers: data right after the colour table",
       BmpBuilder(2, 1, 8).palette(kFour).dataOffset(20).rows({{3, 2}}).bytes(),
       Rows(2, 1, {kWhite, kBlue})},
      {"data offset inside a core header's 256-entry table cuts the table short",
       BmpBuilder(3, 1, 8, 12).palette(kFour).rows({{3, 0, 4}}).bytes(),
       Rows(3, 1, {kWhite, kRed, kBlack})},
      {"data offset right after the headers of a palette picture: data after the table",
       BmpBuilder(2, 1, 8).palette(kFour).dataOffset(14 + 40).rows({{3, 2}}).bytes(),
       Rows(2, 1, {kWhite, kBlue})},
      {"gap between the colour table and the data",
       BmpBuilder(2, 1, 8).palette(kFour).dataOffset(14 + 40 + 16 + 10).rows({{1, 2}}).bytes(),
       Rows(2, 1, {kGreen, kBlue})},
      {"data ends early: rows present used, whole pixels of a cut row used",
       Cut(BmpBuilder(3, 3, 24)
               .rows({{0xFF0000, 0xFF0000, 0xFF0000}, {0x00FF00, 0x00FF00, 0}, {}})
               .bytes(),
           54 + 12 + 5),
       Rows(3, 3, {kBlack, kBlack, kBlack, kGreen, kBlack, kBlack, kRed, kRed, kRed})},
      {"data offset beyond the file: all black", BmpBuilder(2, 1, 24).dataOffset(4000).bytes(),
       Rows(2, 1, {kBlack, kBlack})},
      {"zero width: an empty picture of that size", BmpBuilder(0, 5, 24).bytes(), Picture(0, 5)},
      {"zero height: an empty picture of that size", BmpBuilder(7, 0, 8).palette(kFour).bytes(),
       Picture(7, 0)},
      {"zero bytes: the empty 0 x 0 picture", Bytes{}, Picture()},

      // Run-length encoding. x runs right, rows go up from the bottom.
      {"RLE8 runs, absolute run with padding, end of line, end of bitmap",
       BmpBuilder(4, 2, 8)
           .compression(kRle8)
           .palette(kFour)
           .data({3, 1, 0, 0,        // 3 × green, end of line
                  0, 3, 2, 3, 0, 0,  // absolute: blue, white, red, padding
                  1, 1, 0, 1,        // 1 × green, end of bitmap
                  2, 2})             // after the end: ignored
           .bytes(),
       Rows(4, 2, {kBlue, kWhite, kRed, kGreen, kGreen, kGreen, kGreen, kBlack})},
      {"RLE8 delta: skipped pixels stay black",
       BmpBuilder(4, 3, 8)
           .compression(kRle8)
           .palette(kFour)
           .data({1, 0, 0, 2, 2, 1,  // red, then 2 right and 1 up
                  1, 2, 0, 0,        // blue at x 3, end of line
                  4, 3, 0, 1})
           .bytes(),
       Rows(4, 3,
            {kWhite, kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlue, kRed, kBlack, kBlack,
             kBlack})},
      {"RLE8 runs clipped at the row's end; stream ends without end of bitmap",
       BmpBuilder(3, 2, 8)
           .compression(kRle8)
           .palette(kFour)
           .data({5, 1, 1, 2, 0, 0,   // 5 × green clipped to 3, then 1 blue dropped
                  0, 4, 0, 1, 2, 3})  // absolute of 4 clipped to 3
           .bytes(),
       Rows(3, 2, {kRed, kGreen, kBlue, kGreen, kGreen, kGreen})},
      {"RLE8 delta leaving the picture ends decoding",
       BmpBuilder(2, 2, 8).compression(kRle8).palette(kFour).data({2, 1, 0, 2, 0, 5, 2, 2}).bytes(),
       Rows(2, 2, {kBlack, kBlack, kGreen, kGreen})},
      {"RLE8 delta past the row's end ends decoding",
       BmpBuilder(2, 2, 8)
           .compression(kRle8)
           .palette(kFour)
           .data({1, 1,         // green
                  0, 2, 2, 0,   // 2 right: past the row's end
                  0, 0, 2, 2})  // never reached: end of line, 2 x blue
           .bytes(),
       Rows(2, 2, {kBlack, kBlack, kGreen, kBlack})},
      {"RLE8 end of line on the top row ends decoding",
       BmpBuilder(1, 1, 8).compression(kRle8).palette(kFour).data({1, 1, 0, 0, 1, 2}).bytes(),
       Rows(1, 1, {kGreen})},
      {"RLE4 runs alternate halves; odd absolute run padded to 16 bits",
       BmpBuilder(5, 2, 4)
           .compression(kRle4)
           .palette(kFour)
           .data({5, 0x12, 0, 0,                 // 1 2 1 2 1, end of line
                  0, 5, 0x30, 0x12, 0x30, 0x00,  // absolute 3 0 1 2 3, padding
                  0, 1})
           .bytes(),
       Rows(5, 2, {kWhite, kRed, kGreen, kBlue, kWhite, kGreen, kBlue, kGreen, kBlue, kGreen})},
      {"RLE4 absolute run cut by the end of the stream keeps its pixels",
       BmpBuilder(4, 1, 4).compression(kRle4).palette(kFour).data({0, 4, 0x31}).bytes(),
       Rows(4, 1, {kWhite, kGreen, kBlack, kBlack})},
  };
}

TEST(BmpDecode, CraftedFiles) {
  // The returned vector lives until the loop ends, so holding its elements by reference is fine.
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    // Written before decoding, so the file is on disk even if the decoder crashes on it.
    MaybeWriteCase(c.name, c.file);
    // Caught inside the loop: a file refused by mistake is reported under its name and the rest of
    // the table still runs.
    try {
      const Picture got = Decode(c.file);
      EXPECT_EQ(got, c.expected) << "got " << Describe(got) << "\nwant " << Describe(c.expected);
    } catch (const ZonalError& e) {
      ADD_FAILURE() << "threw " << e.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Errors.

struct ErrorCase {
  const char* name;
  Bytes file;
  // Settles the expected message too, through MessageOf.
  ErrorKind kind;
};

std::vector<ErrorCase> ErrorCases() {
  // A valid file of 14 + 40 + 16 + 8 = 78 bytes. The cuts below leave 10 bytes (inside the file
  // header), 16 (halfway through the 4-byte header size at offset 14) and 44 (inside the info
  // header).
  const Bytes pal8 = BmpBuilder(2, 2, 8).palette(kFour).rows({{0, 1}, {2, 3}}).bytes();
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // At 64 bytes it is longer than the 54 bytes of the usual headers, so the refusal must come from
  // the signature and not from an early end.
  png.resize(64, 0);
  // The full table takes 256 * 4 = 1024 bytes; the cut at 94 keeps only 40 of them, ten entries.
  Bytes manyColours = BmpBuilder(1, 1, 8).palette(std::vector<TColor>(256, kRed)).bytes();
  // A 40-byte header claiming 66 bytes.
  Bytes header66 = BmpBuilder(1, 1, 24).rows({{0}}).bytes();
  // Offset 14, right after the file header, is the low byte of the header size. The upper three
  // bytes are already zero, so changing this one turns 40 into 66.
  header66[14] = 66;
  // Grows the file from 58 to 84 bytes so that the claimed header is really there; otherwise the
  // case could end as a read error.
  header66.resize(14 + 66 + 4, 0);

  // The size cases at the end rest on the pixel count: 3000000 * 2000000 is 6 * 10^12, which does
  // not fit in 32 bits though both sides do, and 8192 * 4097 is 2^25 + 8192. Their files hold no
  // pixel data, so the refusal has to come from the header's numbers. In the alpha mask case the
  // cut at 68 leaves three whole masks and 2 bytes of the fourth.
  return {
      // A PNG named .bmp: no "BM".
      {"no BM signature", png, ErrorKind::kMalformed},
      {"planes 2", BmpBuilder(1, 1, 24).planes(2).rows({{0}}).bytes(), ErrorKind::kMalformed},
      // No known header is shorter than the core header.
      {"header size 8",
       [] {
         Bytes b = BmpBuilder(1, 1, 24).rows({{0}}).bytes();
         // The file keeps its 58 bytes, so only the stated size is wrong and the error cannot be
         // one of missing data.
         b[14] = 8;
         return b;
       }(),
       ErrorKind::kMalformed},
      // No BMP version has a 66-byte header.
      {"header size 66", header66, ErrorKind::kUnsupported},
      {"depth 3", BmpBuilder(1, 1, 3).rows({{0}}).bytes(), ErrorKind::kMalformed},
      {"depth 64", BmpBuilder(1, 1, 64).data(Bytes(8)).bytes(), ErrorKind::kUnsupported},
      {"JPEG inside", BmpBuilder(1, 1, 0, 124).compression(4).data(Bytes(16)).bytes(),
       ErrorKind::kUnsupported},
      {"PNG inside", BmpBuilder(1, 1, 0, 124).compression(5).data(Bytes(16)).bytes(),
       ErrorKind::kUnsupported},
      // In an OS/2 2.x header, 3 means Huffman 1D and 4 means RLE24.
      {"OS/2 Huffman 1D",
       BmpBuilder(8, 1, 1, 64).compression(3).palette(kFour).data(Bytes(8)).bytes(),
       ErrorKind::kUnsupported},
      {"OS/2 RLE24", BmpBuilder(1, 1, 24, 64).compression(4).data({1, 0, 0, 0, 0, 1}).bytes(),
       ErrorKind::kUnsupported},
      // OS/2 2.x has no code above 4, and no mask fields: bytes 40 to 55 of its header, which a
      // Windows header would hold masks in, are something else.
      {"OS/2 alpha bit fields",
       BmpBuilder(1, 1, 32, 64)
           .compression(kAlphaBitFields)
           .masks({0xFF0000, 0x00FF00, 0x0000FF, 0})
           .rows({{0x123456}})
           .bytes(),
       ErrorKind::kMalformed},
      // RLE8 exists only for 8 bits, bit fields only for 16 and 32.
      {"RLE8 at 4 bits", BmpBuilder(1, 1, 4).compression(kRle8).palette(kFour).bytes(),
       ErrorKind::kMalformed},
      {"bit fields at 8 bits", BmpBuilder(1, 1, 8).compression(kBitFields).masks({1, 2, 4}).bytes(),
       ErrorKind::kMalformed},
      {"compression 7", BmpBuilder(1, 1, 24).compression(7).rows({{0}}).bytes(),
       ErrorKind::kMalformed},
      // RLE rows cannot be stored top-down.
      {"top-down RLE", BmpBuilder(1, -1, 8).compression(kRle8).palette(kFour).data({0, 1}).bytes(),
       ErrorKind::kMalformed},
      {"negative width", BmpBuilder(-1, 1, 24).rows({{0}}).bytes(), ErrorKind::kMalformed},
      // Its absolute value does not fit in 32 bits.
      {"height INT32_MIN", BmpBuilder(1, INT32_MIN, 24).rows({{0}}).bytes(), ErrorKind::kMalformed},
      {"ends inside the file header", Cut(pal8, 10), ErrorKind::kStreamRead},
      {"ends inside the info header", Cut(pal8, 14 + 30), ErrorKind::kStreamRead},
      {"ends inside the header size", Cut(pal8, 16), ErrorKind::kStreamRead},
      {"ends inside the masks",
       Cut(BmpBuilder(1, 1, 16).compression(kBitFields).masks({1, 2, 4}).bytes(), 14 + 40 + 8),
       ErrorKind::kStreamRead},
      {"ends inside the alpha mask",
       Cut(BmpBuilder(1, 1, 32).compression(kAlphaBitFields).masks({1, 2, 4, 8}).bytes(),
           14 + 40 + 14),
       ErrorKind::kStreamRead},
      {"ends inside the colour table", Cut(manyColours, 14 + 40 + 40), ErrorKind::kStreamRead},
      {"3000000 x 2000000 pixels", BmpBuilder(3000000, 2000000, 24).bytes(), ErrorKind::kSystem},
      {"one row more than 2^25 pixels", BmpBuilder(8192, 4097, 1).palette(kFour).bytes(),
       ErrorKind::kSystem},
  };
}

// Malformed and unsupported files share one message, so the test compares the kind separately; the
// text alone could not tell them apart.
std::string MessageOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kMalformed:
    case ErrorKind::kUnsupported:
      return "Bitmap image is not valid";
    case ErrorKind::kStreamRead:
      return "Stream read error";
    case ErrorKind::kSystem:
      // 12 is ENOMEM on Linux, and the second line is the system's own text for it.
      return "System Error.  Code: 12.\nCannot allocate memory";
    // No entry of the table expects this kind, as the bytes are already in memory. It has no text
    // here and falls through to the question mark.
    case ErrorKind::kCannotOpen:
      break;
  }
  return "?";
}

TEST(BmpDecode, RefusedFiles) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    MaybeWriteCase(c.name, c.file);
    try {
      const Picture p = Decode(c.file);
      // Reached only when nothing was thrown; the size tells which picture came out of a file that
      // should have been refused.
      ADD_FAILURE() << "decoded a " << p.width() << "x" << p.height() << " picture";
    } catch (const ZonalError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_EQ(std::string(e.what()), MessageOf(c.kind));
      if (c.kind == ErrorKind::kSystem) {
        // The number is checked just for system errors, the kind whose message quotes it.
        EXPECT_EQ(e.code(), 12);
      }
    }
  }
}

// The largest picture allowed: a short file may claim it and get it, black.
TEST(BmpDecode, ExactlyTwoTo25PixelsIsAllowed) {
  // 8192 * 4096 is 2^13 * 2^12 = 2^25 exactly. The only data byte, 0xFF, covers the first eight
  // pixels of the bottom row with palette index 1.
  const Picture p = Decode(BmpBuilder(8192, 4096, 1).palette(kFour).data({0xFF}).bytes());
  ASSERT_EQ(p.width(), 8192);
  ASSERT_EQ(p.height(), 4096);
  // The first stored row is the bottom one, hence y 4095.
  EXPECT_EQ(p.pixel(0, 4095), kGreen);
  EXPECT_EQ(p.pixel(7, 4095), kGreen);
  // The first pixel without data. Entry 0 of the palette is red, so black here shows that absent
  // data is not taken as index 0.
  EXPECT_EQ(p.pixel(8, 4095), kBlack);
  EXPECT_EQ(p.pixel(0, 0), kBlack);
}

// A source that claims a terabyte of RLE codes that go nowhere (zero deltas) after a 1 x 1
// picture's headers, and counts what the decoder reads.
class EndlessDeltas final : public ByteSource {
 public:
  explicit EndlessDeltas(Bytes headers) : headers_(std::move(headers)) {}
  // Far more than could be read in a test, so a decoder that trusted the size and went on to the
  // end would not finish.
  std::uint64_t size() const override { return std::uint64_t{1} << 40; }
  std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const override {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + i;
      // Escape 0, code 2 for a delta, then 0 right and 0 up: a valid code that leaves the position
      // where it was.
      static const std::uint8_t kZeroDelta[4] = {0, 2, 0, 0};
      // The place within the 4-byte code comes from the absolute offset, so the pattern stays
      // intact however the decoder splits its reads. With 70 bytes of headers, offset 70 gives 0
      // and 71 gives 2.
      out[i] =
          std::byte{at < headers_.size() ? headers_[at] : kZeroDelta[(at - headers_.size()) % 4]};
    }
    // Counts what was asked for, repeated reads of the same place included.
    read_ += count;
    // Reports the full count each time, so the decoder gets no early end of data to stop at.
    return count;
  }
  std::uint64_t bytesRead() const { return read_; }

 private:
  Bytes headers_;
  // Mutable because readAt is const in the interface yet has to keep the tally.
  mutable std::uint64_t read_ = 0;
};

TEST(BmpDecode, RleStreamOfNoOpCodesIsBounded) {
  // Without pixel data the builder's file ends with the colour table, and the data offset it
  // writes is that same end, so decoding starts exactly at the first zero delta.
  const EndlessDeltas source(BmpBuilder(1, 1, 8).compression(kRle8).palette(kFour).bytes());
  // Nothing is painted, so the single pixel keeps black and not the red of palette entry 0.
  EXPECT_EQ(DecodeBmp(source), Picture(1, 1, kBlack));
  // Reading must stop below 1 MiB out of the 2^40 bytes on offer.
  EXPECT_LT(source.bytesRead(), std::uint64_t{1} << 20);
}

// ---------------------------------------------------------------------------------------------
// Loading from the file system.

class BmpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel processes out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("zonal_bmp_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left; a folder that does
    // not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Comes after the folder is created, since canonical needs an existing path. It resolves links
    // in the temporary folder's own path.
    dir_ = fs::canonical(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

TEST_F(BmpFileTest, FileReadsAsItsBytes) {
  // A plain file, a run-length one, one cut short and an empty one. The cut leaves 14 bytes of
  // pixel data: one 12-byte row and 2 bytes, too few for another pixel.
  const std::vector<Bytes> files = {
      BmpBuilder(3, 2, 24).rows({{0xFF0000, 0x00FF00, 0x123456}, {0x0000FF, 0xFFFFFF, 0}}).bytes(),
      BmpBuilder(4, 2, 8).compression(kRle8).palette(kFour).data({3, 1, 0, 0, 4, 2, 0, 1}).bytes(),
      Cut(BmpBuilder(3, 3, 24).rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).bytes(), 54 + 14),
      Bytes{},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path path = Write("file" + std::to_string(i) + ".bmp", files[i]);
    // The expected picture is the in-memory decode of the same bytes, so this checks only that the
    // file route agrees with it; the tables above check the decoding itself.
    EXPECT_EQ(LoadBmpFile(path.string()), Decode(files[i]));
  }
}

}  // namespace
}  // namespace zonal
