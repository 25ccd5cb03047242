/*
 * Turns a whole PNG file in memory into one array of four 16-bit samples per pixel. The chunk walk
 * gathers header fields, palette, transparency and the joined compressed data, which is inflated
 * in one call once the size has been checked. Row filters are then undone in place, and only after
 * that can samples be picked out and expanded to RGBA. A failure at any stage goes through one
 * helper that records the reason and yields an empty result, so no partial image is returned.
 */
#include "png_reader.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace zonal::testing {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
std::uint16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Picks whichever neighbour lies closest to a + b - c. Ties go to a, then b, and this order must
// match the encoder's. For a=10, b=20, c=15 the estimate is 15, the distances are 5, 5 and 0, and
// c is returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters in place; `data` holds rows of one filter byte plus `rowBytes`.
bool Unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::size_t height,
              std::size_t pixelBytes) {
  // The first row has no row above it, so it is predicted from zeros.
  std::vector<std::uint8_t> previous(rowBytes, 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = data.data() + y * (rowBytes + 1);
    const int filter = row[0];
    std::uint8_t* cur = row + 1;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // a is the byte one pixel to the left, already restored, b the one above and c the one above
      // a. Left of the row's start both a and c count as zero.
      const int a = i >= pixelBytes ? cur[i - pixelBytes] : 0;
      const int b = previous[i];
      const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
      int add = 0;
      switch (filter) {
        case 0:
          add = 0;
          break;
        case 1:
          add = a;
          break;
        case 2:
          add = b;
          break;
        case 3:
          add = (a + b) / 2;
          break;
        case 4:
          add = Paeth(a, b, c);
          break;
        default:
          return false;
      }
      // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
      cur[i] = static_cast<std::uint8_t>(cur[i] + add);
    }
    std::memcpy(previous.data(), cur, rowBytes);
  }
  return true;
}

// The result converts to an empty optional, so callers can return it directly; a null `error` just
// drops the reason.
std::nullopt_t Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<PngImage> ReadPng(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    return Fail(error, "no PNG signature");
  }

  // A colour type of -1 matches no case in the channel switch, so a file without a usable IHDR is
  // refused there.
  int width = 0, height = 0, bitDepth = 0, colourType = -1;
  std::vector<std::uint8_t> palette, transparency, compressed;
  for (std::size_t pos = 8; pos + 12 <= file.size();) {
    const std::uint32_t length = BigEndian32(&file[pos]);
    // The 12 bytes are length, type and checksum. The loop condition guarantees they fit, so this
    // subtraction cannot wrap.
    if (length > file.size() - pos - 12) return Fail(error, "chunk overruns file");
    const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    const std::uint8_t* body = &file[pos + 8];
    if (type == "IHDR" && length >= 13) {
      width = static_cast<int>(BigEndian32(body));
      height = static_cast<int>(BigEndian32(body + 4));
      bitDepth = body[8];
      colourType = body[9];
      if (body[12] != 0) return Fail(error, "interlaced PNG");
    } else if (type == "PLTE") {
      palette.assign(body, body + length);
    } else if (type == "tRNS") {
      transparency.assign(body, body + length);
    } else if (type == "IDAT") {
      // Several IDAT chunks are pieces of a single zlib stream, so they are joined in file order
      // before inflating.
      compressed.insert(compressed.end(), body, body + length);
    } else if (type == "IEND") {
      break;
    }
    pos += 12 + length;
  }

  int channels = 0;
  switch (colourType) {
    case 0:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 3:
      channels = 1;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return Fail(error, "bad colour type");
  }
  // Must come before the buffer sizes are computed. A side of 2^31 or more became negative in the
  // cast to int and is caught here too.
  if (width <= 0 || height <= 0 || width > 1 << 16 || height > 1 << 16) {
    return Fail(error, "bad size");
  }
  const std::size_t bitsPerPixel = static_cast<std::size_t>(channels * bitDepth);
  // Rows are padded to whole bytes: 5 pixels of 2 bits are 10 bits, hence 2 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
  // Below 8 bits per pixel the filters still look back one whole byte.
  const std::size_t pixelBytes = std::max<std::size_t>(1, bitsPerPixel / 8);
  std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) !=
          Z_OK ||
      rawSize != raw.size()) {
    return Fail(error, "bad image data");
  }
  if (!Unfilter(raw, rowBytes, static_cast<std::size_t>(height), pixelBytes)) {
    return Fail(error, "bad filter");
  }

  PngImage image;
  image.width = width;
  image.height = height;
  image.sampleBits = bitDepth == 16 ? 16 : 8;
  const std::uint16_t full = bitDepth == 16 ? 0xFFFF : 0xFF;
  const std::uint32_t sampleMax = (1u << bitDepth) - 1;
  image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1) + 1;
    // Sample `i` of this row at its stored bit depth.
    auto sample = [&](std::size_t i) -> std::uint16_t {
      if (bitDepth == 16) return BigEndian16(row + 2 * i);
      if (bitDepth == 8) return row[i];
      const std::size_t bit = i * static_cast<std::size_t>(bitDepth);
      // The leftmost sample sits in the highest bits. At depth 2, sample 1 starts at bit 2, so the
      // shift is 8 - 2 - 2 = 4.
      const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
      return static_cast<std::uint16_t>((row[bit / 8] >> shift) & sampleMax);
    };
    // A grey sample of 1, 2 or 4 bits widened to 8.
    auto widen = [&](std::uint16_t v) -> std::uint16_t {
      // Maps the largest sample to 255: at depth 2, a value of 2 becomes 510 / 3 = 170.
      return bitDepth < 8 ? static_cast<std::uint16_t>(v * 255 / sampleMax) : v;
    };
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      std::array<std::uint16_t, 4> px{0, 0, 0, full};
      switch (colourType) {
        case 0: {
          const std::uint16_t g = sample(i);
          px = {widen(g), widen(g), widen(g), full};
          // tRNS holds the grey at its stored depth, so the comparison uses g before widening.
          if (transparency.size() >= 2 && g == BigEndian16(transparency.data())) px[3] = 0;
          break;
        }
        case 2:
          px = {sample(i), sample(i + 1), sample(i + 2), full};
          if (transparency.size() >= 6 && px[0] == BigEndian16(transparency.data()) &&
              px[1] == BigEndian16(transparency.data() + 2) &&
              px[2] == BigEndian16(transparency.data() + 4)) {
            px[3] = 0;
          }
          break;
        case 3: {
          // A palette index is not widened, since it selects an entry rather than a brightness.
          const std::size_t index = sample(i);
          if (3 * index + 2 >= palette.size()) return Fail(error, "index beyond PLTE");
          px = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], 0xFF};
          // tRNS may be shorter than the palette; entries past its end stay opaque.
          if (index < transparency.size()) px[3] = transparency[index];
          break;
        }
        case 4:
          px = {widen(sample(i)), widen(sample(i)), widen(sample(i)), sample(i + 1)};
          break;
        case 6:
          px = {sample(i), sample(i + 1), sample(i + 2), sample(i + 3)};
          break;
      }
      image.pixels.push_back(px);
    }
  }
  return image;
}

}  // namespace zonal::testing
