/*
 * Turns pictures into uncompressed 24-bit BMP bytes and hands them to a ByteSink. Constructing a
 * writer sends the headers at once, with the file size worked out from width and height, so both
 * must be known up front. Each later row call fills one reused row buffer and passes it on through
 * emitRow. Callers supply rows bottom row first, as EncodeBmp24 does when it collects a whole
 * picture in memory.
 */
#include "io/bmp_write.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zonal {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;

// Shifting out single bytes gives little-endian fields whatever the host's byte order.
void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace

// Rounds three bytes per pixel up to a multiple of 4: width 5 needs 15 bytes and gets 16.
std::size_t Bmp24RowBytes(int width) {
  if (width < 0) throw std::length_error("negative bitmap width");
  return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// A 5 by 2 bitmap takes 54 + 16 * 2 = 86 bytes. The sum is made in 64 bits and checked against the
// header's 32-bit size field, so the casts in the constructor lose nothing.
std::uint64_t Bmp24FileBytes(int width, int height) {
  if (width < 0 || height < 0) throw std::length_error("negative bitmap size");
  const std::uint64_t bytes = kPixelOffset + static_cast<std::uint64_t>(Bmp24RowBytes(width)) *
                                                 static_cast<unsigned>(height);
  if (bytes > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("bitmap too large for the BMP format");
  }
  return bytes;
}

Bmp24Writer::Bmp24Writer(ByteSink& sink, int width, int height)
    : sink_(sink), width_(width), rowsLeft_(height), row_(Bmp24RowBytes(width), 0) {
  // Throws on a negative or oversized bitmap before the sink has received a byte.
  const std::uint64_t fileBytes = Bmp24FileBytes(width, height);
  std::uint8_t header[kPixelOffset] = {};
  // File header.
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header + 2, static_cast<std::uint32_t>(fileBytes));
  PutU32(header + 10, kPixelOffset);
  // Info header: a positive height means the rows are stored bottom-up.
  PutU32(header + 14, kInfoHeaderBytes);
  PutU32(header + 18, static_cast<std::uint32_t>(width));
  PutU32(header + 22, static_cast<std::uint32_t>(height));
  PutU16(header + 26, 1);   // planes
  PutU16(header + 28, 24);  // bits per pixel
  // Compression 0 (none), the pixel data's size, no resolution, no colour table.
  PutU32(header + 34, static_cast<std::uint32_t>(fileBytes - kPixelOffset));
  sink_.write(header);
}

void Bmp24Writer::writeRow(std::span<const TColor> row) {
  if (static_cast<int>(row.size()) != width_) throw std::invalid_argument("row of wrong width");
  // Only pixel bytes are overwritten; the padding keeps the zeros set by the constructor.
  for (int x = 0; x < width_; ++x) {
    std::uint8_t* pixel = row_.data() + 3 * static_cast<std::size_t>(x);
    pixel[0] = BlueOf(row[x]);
    pixel[1] = GreenOf(row[x]);
    pixel[2] = RedOf(row[x]);
  }
  emitRow();
}

void Bmp24Writer::writeGreyRow(std::span<const std::uint8_t> row) {
  if (static_cast<int>(row.size()) != width_) throw std::invalid_argument("row of wrong width");
  for (int x = 0; x < width_; ++x) {
    std::uint8_t* pixel = row_.data() + 3 * static_cast<std::size_t>(x);
    pixel[0] = pixel[1] = pixel[2] = row[x];
  }
  emitRow();
}

void Bmp24Writer::emitRow() {
  // Checked before writing, so a surplus row never reaches the sink.
  if (rowsLeft_ <= 0) throw std::logic_error("more rows than the bitmap's height");
  sink_.write(row_);
  --rowsLeft_;
}

std::vector<std::uint8_t> EncodeBmp24(const Picture& picture) {
  struct VectorSink : ByteSink {
    std::vector<std::uint8_t> bytes;
    void write(std::span<const std::uint8_t> more) override {
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
  } sink;
  sink.bytes.reserve(Bmp24FileBytes(picture.width(), picture.height()));
  Bmp24Writer writer(sink, picture.width(), picture.height());
  // The header's positive height promises bottom-up rows, so the last picture row goes first.
  for (int y = picture.height() - 1; y >= 0; --y) {
    writer.writeRow({picture.row(y), static_cast<std::size_t>(picture.width())});
  }
  return std::move(sink.bytes);
}

}  // namespace zonal
