// Builds BMP files byte by byte for the decoder's tests: every header field can be set, so a
// test can make both honest files and files that lie.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/color.h"

namespace zonal::testing {

inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Packs one row of pixel values at `depth` bits each (1, 2, 4 and 8: palette indices, leftmost
// in the high bits; 16 and 32: little-endian words; 24: 0x00RRGGBB stored as B, G, R), padded to
// a multiple of 4 bytes.
inline std::vector<std::uint8_t> PackRow(int depth, const std::vector<std::uint32_t>& values) {
  std::vector<std::uint8_t> out;
  if (depth < 8) {
    const int perByte = 8 / depth;
    for (std::size_t i = 0; i < values.size(); i += static_cast<std::size_t>(perByte)) {
      std::uint32_t byte = 0;
      for (int j = 0; j < perByte; ++j) {
        const std::size_t k = i + static_cast<std::size_t>(j);
        const std::uint32_t v = k < values.size() ? values[k] : 0;
        byte |= v << (8 - depth * (j + 1));
      }
      out.push_back(static_cast<std::uint8_t>(byte));
    }
  } else {
    for (const std::uint32_t v : values) {
      for (int b = 0; b < depth / 8; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
  }
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

class BmpBuilder {
 public:
  BmpBuilder(std::int32_t width, std::int32_t height, int depth, std::uint32_t headerSize = 40)
      : width_(width), height_(height), depth_(depth), headerSize_(headerSize) {}

  BmpBuilder& compression(std::uint32_t c) {
    compression_ = c;
    return *this;
  }
  BmpBuilder& planes(std::uint16_t p) {
    planes_ = p;
    return *this;
  }
  BmpBuilder& coloursUsed(std::uint32_t n) {
    coloursUsed_ = n;
    return *this;
  }
  // Colour table entries; 3 bytes each with a 12-byte header, else 4.
  BmpBuilder& palette(std::vector<TColor> colours) {
    palette_ = std::move(colours);
    if (!coloursUsed_) coloursUsed_ = static_cast<std::uint32_t>(palette_.size());
    return *this;
  }
  // Red, green, blue (and alpha) masks: inside a header of 52 bytes or more, else after it.
  BmpBuilder& masks(std::vector<std::uint32_t> m) {
    masks_ = std::move(m);
    return *this;
  }
  // The data offset written into the file header (default: right after the colour table).
  BmpBuilder& dataOffset(std::uint32_t offset) {
    dataOffset_ = offset;
    return *this;
  }
  // Raw pixel data as stored.
  BmpBuilder& data(std::vector<std::uint8_t> bytes) {
    data_ = std::move(bytes);
    return *this;
  }
  // Rows in storage order, each packed with PackRow.
  BmpBuilder& rows(const std::vector<std::vector<std::uint32_t>>& values) {
    data_.clear();
    for (const auto& row : values) {
      const auto packed = PackRow(depth_, row);
      data_.insert(data_.end(), packed.begin(), packed.end());
    }
    return *this;
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> info;
    PutU32(info, headerSize_);
    if (headerSize_ == 12) {
      PutU16(info, static_cast<std::uint32_t>(width_));
      PutU16(info, static_cast<std::uint32_t>(height_));
      PutU16(info, planes_);
      PutU16(info, static_cast<std::uint32_t>(depth_));
    } else {
      PutU32(info, static_cast<std::uint32_t>(width_));
      PutU32(info, static_cast<std::uint32_t>(height_));
      PutU16(info, planes_);
      PutU16(info, static_cast<std::uint32_t>(depth_));
      if (headerSize_ >= 40) {
        PutU32(info, compression_);
        PutU32(info, static_cast<std::uint32_t>(data_.size()));  // image size
        PutU32(info, 2835);                                      // 72 dpi
        PutU32(info, 2835);
        PutU32(info, headerSize_ == 12 ? 0 : coloursUsed_.value_or(0));
        PutU32(info, 0);  // important colours
      }
      if (headerSize_ >= 52) {
        for (std::size_t i = 0; i < 4; ++i) {
          if (i == 3 && headerSize_ < 56) break;
          PutU32(info, i < masks_.size() ? masks_[i] : 0);
        }
      }
    }
    info.resize(headerSize_, 0);
    if (headerSize_ < 52) {
      for (const std::uint32_t m : masks_) PutU32(info, m);
    }

    std::vector<std::uint8_t> table;
    for (const TColor c : palette_) {
      table.push_back(BlueOf(c));
      table.push_back(GreenOf(c));
      table.push_back(RedOf(c));
      if (headerSize_ != 12) table.push_back(0);
    }

    const std::uint32_t natural = static_cast<std::uint32_t>(14 + info.size() + table.size());
    const std::uint32_t offset = dataOffset_.value_or(natural);
    std::vector<std::uint8_t> out{'B', 'M'};
    PutU32(out, natural + static_cast<std::uint32_t>(data_.size()));
    PutU32(out, 0);
    PutU32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), table.begin(), table.end());
    // A data offset past the natural one leaves a gap; one before it overlaps the table.
    if (offset > natural) out.resize(offset, 0);
    out.insert(out.end(), data_.begin(), data_.end());
    return out;
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  int depth_;
  std::uint32_t headerSize_;
  std::uint32_t compression_ = 0;
  std::uint16_t planes_ = 1;
  std::optional<std::uint32_t> coloursUsed_;
  std::vector<TColor> palette_;
  std::vector<std::uint32_t> masks_;
  std::optional<std::uint32_t> dataOffset_;
  std::vector<std::uint8_t> data_;
};

}  // namespace zonal::testing
