// Windows bitmap (BMP/DIB) decoder.
//
// What is read:
//   - the 14-byte file header ("BM", file size, two reserved words, offset of the pixel data);
//   - one info header of 12 bytes (core / OS/2 1.x: 16-bit width and height, 3-byte colour
//     entries), 16 or 64 bytes (OS/2 2.x), or 40, 52, 56, 108 or 124 bytes (Windows; the fields
//     past the first 56 bytes, colour space and profile, are not used);
//   - depths 1, 2, 4 and 8 through a colour table; 24; 16 and 32 in their default layout (x555,
//     x888) or through bit-field masks of any width (compression 3 and 6; the masks follow a
//     40-byte header or sit inside a longer one);
//   - RLE8 (depth 8) and RLE4 (depth 4), bottom-up only;
//   - rows bottom-up (positive height) or top-down (negative height).
//
// What is refused:
//   - "Bitmap image is not valid", malformed: no "BM"; planes other than 1; a header size below
//     12; a negative width or a height of INT32_MIN; a depth the format does not have; a
//     compression that does not fit the depth; top-down RLE; an unknown compression code,
//     including any code above 4 in an OS/2 2.x header.
//   - "Bitmap image is not valid", unsupported: header sizes other than those above; JPEG or PNG
//     inside the bitmap; OS/2 Huffman 1D and RLE24; CMYK; 64 bits per pixel.
//   - "Stream read error": the file ends inside the file header, the info header, the bit-field
//     masks that precede the pixel data, or the colour table.
//   - "System Error.  Code: 12." (out of memory): a picture of more than kMaxPixels pixels.
//
// What is forgiven: the file size, image size, resolution and important-colours fields are not
// used. A width or height of 0 gives an empty picture of that size. Pixel data that ends early
// leaves the missing pixels black (a row cut short keeps its whole pixels). A palette index beyond
// the colour table reads as black. RLE runs are clipped at the row's end, pixels skipped by delta
// and end-of-line codes stay black, and a code that would leave the picture ends decoding; the
// stream is read no further than the most wasteful honest encoding of the picture could need.
//
// Where the pixel data and the colour table lie: the data offset in the file header is used when
// it points past the headers (and, for a palette picture, past at least one colour entry). When
// it points into the colour table, the table is cut short there (some OS/2 writers store fewer
// than 2^depth entries). When it is 0 or points into the headers, the data is taken from right
// after the colour table. A table of more than 2^depth entries is read up to 2^depth entries; a
// colour table beside 16, 24 or 32-bit pixels is skipped.
#include "io/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/error.h"

namespace zonal {
namespace {

// ---------------------------------------------------------------------------------------------
// Format constants.

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;      // BITMAPCOREHEADER, OS/2 1.x
constexpr std::uint32_t kOs2ShortHeaderSize = 16;  // OS/2 2.x with only the first four fields
constexpr std::uint32_t kInfoHeaderSize = 40;      // BITMAPINFOHEADER
constexpr std::uint32_t kV2HeaderSize = 52;        // + red, green and blue masks
constexpr std::uint32_t kV3HeaderSize = 56;        // + alpha mask
constexpr std::uint32_t kOs2HeaderSize = 64;       // OS/2 2.x full header
constexpr std::uint32_t kV4HeaderSize = 108;       // BITMAPV4HEADER
constexpr std::uint32_t kV5HeaderSize = 124;       // BITMAPV5HEADER
constexpr std::uint32_t kMaxHeaderSize = kV5HeaderSize;

// Compression codes. OS/2 2.x headers know only 0 to 4 and give 3 and 4 other meanings (Huffman
// 1D and RLE24).
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;
constexpr std::uint32_t kCompressionCmyk = 11;
constexpr std::uint32_t kCompressionCmykRle8 = 12;
constexpr std::uint32_t kCompressionCmykRle4 = 13;
constexpr std::uint32_t kOs2CompressionHuffman1D = 3;
constexpr std::uint32_t kOs2CompressionRle24 = 4;

// Byte offsets of the masks inside a 52-byte or longer header.
constexpr std::size_t kMasksOffsetInHeader = 40;

constexpr int kMaxPaletteEntries = 256;

// The RLE stream is never read further than this many bytes per pixel and per row: an honest
// encoder needs at most one code (at most 4 bytes) per pixel and one end-of-line per row, so
// the limit costs no real file anything and bounds the work a stream of no-op codes can cause.
constexpr std::uint64_t kRleBytesPerPixel = 4;
constexpr std::uint64_t kRleSlackBytes = 1024;

// Reads at most this many bytes of the RLE stream at a time.
constexpr std::size_t kRleBufferSize = 64 * 1024;

// ---------------------------------------------------------------------------------------------
// Little-endian field access inside a header buffer whose length has been checked.

std::uint16_t U16At(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32At(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::int32_t I32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(U32At(p));
}

// Reads exactly `count` bytes at `offset`, or throws "Stream read error".
void ReadExactly(const ByteSource& source, std::uint64_t offset, std::uint8_t* out,
                 std::size_t count) {
  if (source.readAt(offset, reinterpret_cast<std::byte*>(out), count) != count) {
    throw StreamReadError();
  }
}

// ---------------------------------------------------------------------------------------------
// Headers.

// Where one colour channel sits in a 16 or 32-bit pixel, and how it becomes 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;  // lowest bit of the mask
  int drop = 0;   // for a channel wider than 8 bits: low bits dropped to keep the top 8
  bool wide = false;
  std::array<std::uint8_t, 256> scale{};  // for a channel of 8 bits or fewer: v → round(v·255/max)

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    const int width = std::bit_width(max);
    if (width > 8) {
      wide = true;
      drop = width - 8;
      return;
    }
    for (std::uint32_t v = 0; v <= max; ++v) {
      scale[v] = static_cast<std::uint8_t>((v * 510 + max) / (2 * max));
    }
  }

  std::uint32_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask) >> shift;
    return wide ? (v >> drop) : scale[v];
  }
};

struct Header {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always ≥ 0
  bool topDown = false;
  int depth = 0;
  std::uint32_t compression = kCompressionRgb;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
  std::uint64_t dataOffset = 0;          // from the file header, checked later
  std::uint64_t headersEnd = 0;          // first byte after the info header and any masks
  std::uint32_t entrySize = 4;           // bytes per colour table entry
};

bool IsKnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
    case kOs2ShortHeaderSize:
    case kInfoHeaderSize:
    case kV2HeaderSize:
    case kV3HeaderSize:
    case kOs2HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize:
      return true;
    default:
      return false;
  }
}

bool IsOs2HeaderSize(std::uint32_t size) {
  return size == kOs2ShortHeaderSize || size == kOs2HeaderSize;
}

// Reads the file header and the info header's fields; checks nothing about their combination.
Header ReadHeaders(const ByteSource& source) {
  std::uint8_t file[kFileHeaderSize];
  ReadExactly(source, 0, file, sizeof file);
  if (file[0] != 'B' || file[1] != 'M') throw MalformedError();

  Header h;
  h.dataOffset = U32At(file + 10);

  std::uint8_t info[kMaxHeaderSize] = {};
  ReadExactly(source, kFileHeaderSize, info, 4);
  h.headerSize = U32At(info);
  if (h.headerSize < kCoreHeaderSize) throw MalformedError();
  if (!IsKnownHeaderSize(h.headerSize)) throw UnsupportedError();
  ReadExactly(source, kFileHeaderSize + 4, info + 4, h.headerSize - 4);
  h.headersEnd = kFileHeaderSize + h.headerSize;

  int planes = 0;
  if (h.headerSize == kCoreHeaderSize) {
    h.width = U16At(info + 4);
    h.height = U16At(info + 6);
    planes = U16At(info + 8);
    h.depth = U16At(info + 10);
    h.entrySize = 3;
  } else {
    const std::int32_t width = I32At(info + 4);
    const std::int32_t height = I32At(info + 8);
    if (width < 0 || height == INT32_MIN) throw MalformedError();
    h.width = width;
    h.topDown = height < 0;
    h.height = h.topDown ? -std::int64_t{height} : std::int64_t{height};
    planes = U16At(info + 12);
    h.depth = U16At(info + 14);
    if (h.headerSize >= kInfoHeaderSize) {
      h.compression = U32At(info + 16);
      h.coloursUsed = U32At(info + 32);
    }
  }
  if (planes != 1) throw MalformedError();

  if (IsOs2HeaderSize(h.headerSize)) {
    // OS/2 2.x knows 0 to 4 only, and there 3 and 4 are Huffman 1D and RLE24. Its header has no
    // mask fields, so the Windows codes above 4 would read the wrong bytes as masks.
    if (h.compression > kOs2CompressionRle24) throw MalformedError();
    if (h.compression == kOs2CompressionHuffman1D || h.compression == kOs2CompressionRle24) {
      throw UnsupportedError();
    }
  }
  return h;
}

// Checks that depth and compression make a combination this decoder reads.
void CheckDepthAndCompression(const Header& h) {
  switch (h.compression) {
    case kCompressionRgb:
      break;
    case kCompressionRle8:
      if (h.depth != 8) throw MalformedError();
      break;
    case kCompressionRle4:
      if (h.depth != 4) throw MalformedError();
      break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      if (h.depth != 16 && h.depth != 32) throw MalformedError();
      break;
    case kCompressionJpeg:
    case kCompressionPng:
    case kCompressionCmyk:
    case kCompressionCmykRle8:
    case kCompressionCmykRle4:
      throw UnsupportedError();
    default:
      throw MalformedError();
  }
  switch (h.depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    case 64:
      throw UnsupportedError();
    default:
      throw MalformedError();
  }
  const bool rle = h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
  if (rle && h.topDown) throw MalformedError();
}

// Sets the masks: from the header or the bytes after a 40-byte header for bit fields, else the
// default x555 or x888 layout. Masks after a 40-byte header move the end of the headers.
void ReadMasks(const ByteSource& source, Header& h) {
  if (h.depth != 16 && h.depth != 32) return;
  const bool bitFields =
      h.compression == kCompressionBitFields || h.compression == kCompressionAlphaBitFields;
  if (!bitFields) {
    h.masks = h.depth == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                            : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    return;
  }
  std::uint8_t bytes[12];
  if (h.headerSize >= kV2HeaderSize) {
    ReadExactly(source, kFileHeaderSize + kMasksOffsetInHeader, bytes, sizeof bytes);
  } else {
    ReadExactly(source, h.headersEnd, bytes, sizeof bytes);
    // The alpha mask that follows for compression 6 is not used, but it is part of the headers.
    h.headersEnd += h.compression == kCompressionAlphaBitFields ? 16 : 12;
    if (h.headersEnd > source.size()) throw StreamReadError();
  }
  const std::uint32_t depthBits = h.depth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 3; ++i) h.masks[i] = U32At(bytes + 4 * i) & depthBits;
}

struct ColourTable {
  std::array<TColor, kMaxPaletteEntries> colours{};  // entries beyond the table stay black
};

// Decides where the pixel data starts and reads the colour table of a palette picture.
ColourTable PlaceTableAndData(const ByteSource& source, Header& h) {
  ColourTable table;
  const bool palette = h.depth <= 8;
  const std::uint64_t fullEntries = palette ? std::uint64_t{1} << h.depth : 0;
  // Entries the table occupies in the file as the header declares them. A core header has no
  // colours-used field; its table always has 2^depth entries.
  const std::uint64_t declared =
      h.coloursUsed != 0 && h.headerSize != kCoreHeaderSize ? h.coloursUsed : fullEntries;
  std::uint64_t readEntries = std::min(declared, fullEntries);

  const std::uint64_t firstUsableOffset = h.headersEnd + (palette ? h.entrySize : 0);
  if (h.dataOffset >= firstUsableOffset) {
    readEntries = std::min(readEntries, (h.dataOffset - h.headersEnd) / h.entrySize);
  } else {
    h.dataOffset = h.headersEnd + declared * h.entrySize;
  }

  if (readEntries == 0) return table;
  const std::size_t bytes = static_cast<std::size_t>(readEntries) * h.entrySize;
  std::uint8_t raw[kMaxPaletteEntries * 4];
  ReadExactly(source, h.headersEnd, raw, bytes);
  for (std::size_t i = 0; i < readEntries; ++i) {
    const std::uint8_t* e = raw + i * h.entrySize;
    table.colours[i] = MakeColor(e[2], e[1], e[0]);
  }
  return table;
}

// ---------------------------------------------------------------------------------------------
// Uncompressed pixel rows.

// Converts the first `count` pixels of one stored row into colours.
class RowConverter {
 public:
  RowConverter(const Header& h, const ColourTable& table)
      : depth_(h.depth),
        table_(table),
        red_(h.masks[0]),
        green_(h.masks[1]),
        blue_(h.masks[2]),
        plain32_(h.depth == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0x00FF00 &&
                 h.masks[2] == 0x0000FF) {}

  // The depth is one CheckDepthAndCompression let through: 1, 2, 4, 8, 16, 24 or 32.
  void convert(const std::uint8_t* in, TColor* out, std::size_t count) const {
    switch (depth_) {
      case 1:
      case 2:
      case 4:
        convertPacked(in, out, count);
        break;
      case 8:
        for (std::size_t x = 0; x < count; ++x) out[x] = table_.colours[in[x]];
        break;
      case 16:
        for (std::size_t x = 0; x < count; ++x) out[x] = fromMasks(U16At(in + 2 * x));
        break;
      case 24:
        for (std::size_t x = 0; x < count; ++x, in += 3) out[x] = MakeColor(in[2], in[1], in[0]);
        break;
      case 32:
        if (plain32_) {
          for (std::size_t x = 0; x < count; ++x, in += 4) {
            out[x] = MakeColor(in[2], in[1], in[0]);
          }
        } else {
          for (std::size_t x = 0; x < count; ++x) out[x] = fromMasks(U32At(in + 4 * x));
        }
        break;
    }
  }

 private:
  // Depths 1, 2 and 4: the leftmost pixel sits in the byte's highest bits.
  void convertPacked(const std::uint8_t* in, TColor* out, std::size_t count) const {
    const int perByte = 8 / depth_;
    const unsigned mask = (1u << depth_) - 1;
    for (std::size_t x = 0; x < count; ++x) {
      const int slot = static_cast<int>(x % static_cast<std::size_t>(perByte));
      const int shift = 8 - depth_ * (slot + 1);
      out[x] = table_.colours[(in[x / static_cast<std::size_t>(perByte)] >> shift) & mask];
    }
  }

  TColor fromMasks(std::uint32_t pixel) const {
    return red_(pixel) | (green_(pixel) << 8) | (blue_(pixel) << 16);
  }

  int depth_;
  const ColourTable& table_;
  Channel red_, green_, blue_;
  bool plain32_;
};

void DecodeRows(const ByteSource& source, const Header& h, const ColourTable& table,
                Picture& picture) {
  const std::uint64_t fileSize = source.size();
  if (h.dataOffset >= fileSize) return;
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.depth + 31) / 32 * 4;
  const std::uint64_t available = fileSize - h.dataOffset;
  // Never more buffer than the file holds, whatever the header claims.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::min(stride, available)));
  const RowConverter converter(h, table);

  for (std::int64_t i = 0; i < h.height; ++i) {
    const std::uint64_t offset = h.dataOffset + static_cast<std::uint64_t>(i) * stride;
    if (offset >= fileSize) return;
    const std::size_t got =
        source.readAt(offset, reinterpret_cast<std::byte*>(row.data()), row.size());
    // Only whole pixels count; a row cut short keeps the rest of its pixels black.
    const std::uint64_t pixels = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(got) * 8 / h.depth, static_cast<std::uint64_t>(h.width));
    const std::int64_t y = h.topDown ? i : h.height - 1 - i;
    converter.convert(row.data(), picture.row(static_cast<int>(y)),
                      static_cast<std::size_t>(pixels));
  }
}

// ---------------------------------------------------------------------------------------------
// Run-length encoded pixels.

// Sequential bytes from [begin, end) of a source, read in blocks.
class StreamReader {
 public:
  StreamReader(const ByteSource& source, std::uint64_t begin, std::uint64_t end)
      : source_(source),
        next_(begin),
        end_(end),
        buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(kRleBufferSize, end - begin))) {}

  // The next byte, or false at the end of the stream.
  bool next(std::uint8_t& out) {
    if (pos_ == len_ && !refill()) return false;
    out = buffer_[pos_++];
    return true;
  }

 private:
  bool refill() {
    if (next_ >= end_) return false;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - next_));
    len_ = source_.readAt(next_, reinterpret_cast<std::byte*>(buffer_.data()), want);
    pos_ = 0;
    next_ += len_;
    if (len_ < want) end_ = next_;  // the source ended early
    return len_ > 0;
  }

  const ByteSource& source_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Decodes RLE8 or RLE4 into a bottom-up picture. `x` and `y` count from the bottom-left corner;
// x stays within 0 … width (a run that reaches the row's end stops there).
class RleDecoder {
 public:
  RleDecoder(const ByteSource& source, const Header& h, const ColourTable& table, Picture& picture)
      : reader_(source, h.dataOffset, StreamEnd(source, h)),
        four_(h.compression == kCompressionRle4),
        width_(h.width),
        height_(h.height),
        table_(table),
        picture_(picture) {}

  void run() {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    while (y_ < height_ && reader_.next(first) && reader_.next(second)) {
      if (first > 0) {
        encodedRun(first, second);
        continue;
      }
      switch (second) {
        case 0:  // end of line
          x_ = 0;
          ++y_;
          break;
        case 1:  // end of bitmap
          return;
        case 2:  // delta
          if (!delta()) return;
          break;
        default:
          if (!absoluteRun(second)) return;
          break;
      }
    }
  }

 private:
  static std::uint64_t StreamEnd(const ByteSource& source, const Header& h) {
    const std::uint64_t fileSize = source.size();
    if (h.dataOffset >= fileSize) return h.dataOffset;
    const std::uint64_t limit =
        (static_cast<std::uint64_t>(h.width) * h.height + h.height) * kRleBytesPerPixel +
        kRleSlackBytes;
    return h.dataOffset + std::min(fileSize - h.dataOffset, limit);
  }

  void put(std::uint8_t index) {
    if (x_ >= width_) return;
    picture_.row(static_cast<int>(height_ - 1 - y_))[x_] = table_.colours[index];
    ++x_;
  }

  // `count` pixels; in RLE4 the two halves of `value` alternate, high half first.
  void encodedRun(int count, std::uint8_t value) {
    for (int i = 0; i < count && x_ < width_; ++i) {
      put(four_ ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
    }
  }

  // `count` literal pixels, padded to a 16-bit boundary. False when the stream ends inside.
  bool absoluteRun(int count) {
    const int bytes = four_ ? (count + 1) / 2 : count;
    std::uint8_t value = 0;
    int pixel = 0;
    for (int i = 0; i < bytes; ++i) {
      if (!reader_.next(value)) return false;
      if (four_) {
        put(value >> 4);
        if (++pixel < count) put(value & 0x0F);
        ++pixel;
      } else {
        put(value);
      }
    }
    if (bytes & 1) return reader_.next(value);
    return true;
  }

  // Moves right and up. False when the move would leave the picture or the stream ends.
  bool delta() {
    std::uint8_t dx = 0;
    std::uint8_t dy = 0;
    if (!reader_.next(dx) || !reader_.next(dy)) return false;
    if (x_ + dx > width_ || y_ + dy >= height_) return false;
    x_ += dx;
    y_ += dy;
    return true;
  }

  StreamReader reader_;
  bool four_;
  std::int64_t width_;
  std::int64_t height_;
  const ColourTable& table_;
  Picture& picture_;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points.

bool HasBmpSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

Picture DecodeBmp(const ByteSource& source) {
  if (source.size() == 0) return Picture();
  Header h = ReadHeaders(source);
  CheckDepthAndCompression(h);
  ReadMasks(source, h);
  const ColourTable table = PlaceTableAndData(source, h);

  if (h.width * h.height > kMaxPixels) throw SystemError(ENOMEM);
  Picture picture(static_cast<int>(h.width), static_cast<int>(h.height), kBlack);
  if (picture.empty()) return picture;

  if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4) {
    RleDecoder(source, h, table, picture).run();
  } else {
    DecodeRows(source, h, table, picture);
  }
  return picture;
}

Picture DecodeBmp(std::span<const std::uint8_t> bytes) {
  return DecodeBmp(MemorySource(bytes));
}

Picture LoadBmpFile(const std::string& path) {
  const InputFile file(path, kBmpSignature);
  return DecodeBmp(file.source());
}

}  // namespace zonal
