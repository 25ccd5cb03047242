#include "colour/ycbcr.h"

#include <algorithm>
#include <stdexcept>

#include "filter/pass.h"
#include "isa/isa.h"
#include "threads/threads.h"

namespace zonal {
namespace {

// The pixels of a piece of the conversions' work on the core's threads (ParallelFor): a few
// dozen microseconds of it, well above what handing a piece to a thread costs.
constexpr std::size_t kPiecePixels = 16384;

// ⌊n / d⌋ for d > 0, n of either sign.
constexpr std::int32_t FloorDivide(std::int32_t n, std::int32_t d) {
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

constexpr std::uint8_t Clamped(std::int32_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The plane's coded size for a picture side: whole MCUs, then divided by the sampling factor.
int CodedSide(int side, int mcu, int factor) {
  return (side + mcu - 1) / mcu * mcu / factor;
}

GreyArea Plane(int width, int height) {
  GreyArea plane;
  plane.width = width;
  plane.height = height;
  plane.levels.assign(plane.pixels(), 0);
  return plane;
}

// ⌊n / d⌋ for 0 ≤ n < 2³¹ as (n + ½)·(1/d) truncated, in doubles, which the compiler turns into
// vectors: n + ½ lies at least ½ / d from every whole multiple of d, far more than the product's
// rounding (a few parts in 10¹⁶ of a quotient below 2¹⁰), so the truncation is the floor.
[[gnu::always_inline]] inline std::int32_t Quotient(std::int32_t n, double reciprocal) {
  return static_cast<std::int32_t>((static_cast<double>(n) + 0.5) * reciprocal);
}

[[gnu::always_inline]] inline std::uint8_t Clamp255(std::int32_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The conversions of ToYCbCr and ToRgb along a row. Each numerator is made non-negative by
// adding a multiple of its divisor, taken off again after the division, so each quotient is the
// floor ToYCbCr and ToRgb take. Every level gives the same levels: the quotients are exact.
[[gnu::always_inline]] inline void ToYCbCrRowWith(const std::uint8_t* __restrict red,
                                                  const std::uint8_t* __restrict green,
                                                  const std::uint8_t* __restrict blue,
                                                  std::uint8_t* __restrict y,
                                                  std::uint8_t* __restrict cb,
                                                  std::uint8_t* __restrict cr, std::size_t n) {
  constexpr double kThousandth = 1.0 / 1000.0;
  constexpr double kMillionth = 1.0 / 1000000.0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = red[i];
    const std::int32_t g = green[i];
    const std::int32_t b = blue[i];
    y[i] = Clamp255(Quotient(299 * r + 587 * g + 114 * b + 500, kThousandth));
    cb[i] = Clamp255(Quotient(500000 * b + 128500000 - 168736 * r - 331264 * g, kMillionth));
    cr[i] = Clamp255(Quotient(500000 * r + 128500000 - 418688 * g - 81312 * b, kMillionth));
  }
}

[[gnu::always_inline]] inline void ToRgbRowWith(const std::uint8_t* __restrict luma,
                                                const std::uint8_t* __restrict cb,
                                                const std::uint8_t* __restrict cr,
                                                std::uint8_t* __restrict red,
                                                std::uint8_t* __restrict green,
                                                std::uint8_t* __restrict blue, std::size_t n) {
  constexpr double kThousandth = 1.0 / 1000.0;
  constexpr double kMillionth = 1.0 / 1000000.0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t l = luma[i];
    const std::int32_t u = cb[i];
    const std::int32_t v = cr[i];
    // R + 180, G + 134 and B + 227 before the division.
    red[i] = Clamp255(Quotient(1000 * l + 1402 * v + 1044, kThousandth) - 180);
    green[i] =
        Clamp255(Quotient(1000000 * l + 269958816 - 344136 * u - 714136 * v, kMillionth) - 134);
    blue[i] = Clamp255(Quotient(1000 * l + 1772 * u + 684, kThousandth) - 227);
  }
}

ZONAL_ISA_LEVELS(void, ToYCbCrRow,
                 (const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                  std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, std::size_t n),
                 (red, green, blue, y, cb, cr, n))
[[gnu::always_inline]] inline void LumaRowWith(const std::uint8_t* __restrict red,
                                               const std::uint8_t* __restrict green,
                                               const std::uint8_t* __restrict blue,
                                               std::uint8_t* __restrict y, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = red[i];
    const std::int32_t g = green[i];
    const std::int32_t b = blue[i];
    y[i] = Clamp255(Quotient(299 * r + 587 * g + 114 * b + 500, 1.0 / 1000.0));
  }
}

ZONAL_ISA_LEVELS(void, LumaRow,
                 (const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                  std::uint8_t* y, std::size_t n),
                 (red, green, blue, y, n))
ZONAL_ISA_LEVELS(void, ToRgbRow,
                 (const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                  std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue, std::size_t n),
                 (luma, cb, cr, red, green, blue, n))

}  // namespace

RgbArea ReadColourArea(const Picture& source, bool whole) {
  RgbArea area;
  area.width = whole ? source.width() : kPassArea;
  area.height = whole ? source.height() : kPassArea;
  for (auto& channel : area.channels) channel.assign(area.pixels(), 255);
  const int columns = std::min(area.width, source.width());
  const int rows = std::min(area.height, source.height());
  for (int y = 0; y < rows; ++y) {
    const TColor* row = source.row(y);
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width);
    for (int x = 0; x < columns; ++x) {
      area.channels[0][at + x] = RedOf(row[x]);
      area.channels[1][at + x] = GreenOf(row[x]);
      area.channels[2][at + x] = BlueOf(row[x]);
    }
  }
  return area;
}

RgbArea FromPicture(const Picture& picture) {
  return ReadColourArea(picture, true);
}

Picture ToPicture(const RgbArea& area) {
  Picture picture = Picture::ForOverwrite(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    TColor* row = picture.row(y);
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width);
    for (int x = 0; x < area.width; ++x) {
      row[x] =
          MakeColor(area.channels[0][at + x], area.channels[1][at + x], area.channels[2][at + x]);
    }
  }
  return picture;
}

bool IsGrey(const RgbArea& area) {
  const std::size_t n = area.pixels();
  const std::uint8_t* r = area.channels[0].data();
  const std::uint8_t* g = area.channels[1].data();
  const std::uint8_t* b = area.channels[2].data();
  const std::size_t pieces = (n + kPiecePixels - 1) / kPiecePixels;
  std::vector<unsigned char> differs(pieces, 0);
  ParallelFor(pieces, 4, [&](std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      unsigned any = 0;
      for (std::size_t i = p * kPiecePixels; i < std::min(n, (p + 1) * kPiecePixels); ++i) {
        any |= unsigned(r[i] ^ g[i]) | unsigned(r[i] ^ b[i]);
      }
      differs[p] = any != 0;
    }
  });
  return std::find(differs.begin(), differs.end(), 1) == differs.end();
}

std::string_view SubsamplingName(Subsampling subsampling) {
  switch (subsampling) {
    case Subsampling::k444:
      return "444";
    case Subsampling::k422:
      return "422";
    case Subsampling::k420:
      return "420";
  }
  return "";
}

std::optional<Subsampling> ParseSubsampling(std::string_view name) {
  for (const Subsampling s : kSubsamplings) {
    if (name == SubsamplingName(s)) return s;
  }
  return std::nullopt;
}

int HorizontalFactor(Subsampling subsampling) {
  return subsampling == Subsampling::k444 ? 1 : 2;
}

int VerticalFactor(Subsampling subsampling) {
  return subsampling == Subsampling::k420 ? 2 : 1;
}

YCbCr ToYCbCr(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::int32_t r = red;
  const std::int32_t g = green;
  const std::int32_t b = blue;
  // Every numerator below is at least 0: the offsets 128 (and the halves) outweigh the negative
  // terms, which reach 127.5 at most.
  YCbCr out;
  out.y = Clamped((299 * r + 587 * g + 114 * b + 500) / 1000);
  out.cb = Clamped((-168736 * r - 331264 * g + 500000 * b + 128500000) / 1000000);
  out.cr = Clamped((500000 * r - 418688 * g - 81312 * b + 128500000) / 1000000);
  return out;
}

std::array<std::uint8_t, 3> ToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
  const std::int32_t l = y;
  const std::int32_t u = std::int32_t{cb} - 128;
  const std::int32_t v = std::int32_t{cr} - 128;
  return {Clamped(FloorDivide(1000 * l + 1402 * v + 500, 1000)),
          Clamped(FloorDivide(1000000 * l - 344136 * u - 714136 * v + 500000, 1000000)),
          Clamped(FloorDivide(1000 * l + 1772 * u + 500, 1000))};
}

YCbCrPlanes SplitYCbCr(const RgbArea& area, Subsampling subsampling) {
  if (area.width < 1 || area.height < 1) throw std::invalid_argument("SplitYCbCr: empty area");
  const int hf = HorizontalFactor(subsampling);
  const int vf = VerticalFactor(subsampling);
  YCbCrPlanes planes;
  planes.subsampling = subsampling;
  planes.width = area.width;
  planes.height = area.height;
  const int width = CodedSide(area.width, McuWidth(subsampling), 1);
  const int height = CodedSide(area.height, McuHeight(subsampling), 1);
  const auto w = static_cast<std::size_t>(width);
  const auto columns = static_cast<std::size_t>(area.width);
  planes.y = Plane(width, height);
  planes.cb = Plane(width / hf, height / vf);
  planes.cr = Plane(width / hf, height / vf);
  const std::vector<std::uint8_t>& red = area.channels[0];
  const std::vector<std::uint8_t>& green = area.channels[1];
  const std::vector<std::uint8_t>& blue = area.channels[2];
  const auto cw = static_cast<std::size_t>(planes.cb.width);
  // Each chroma row and the vf luma rows it covers are a piece of their own, on the core's
  // threads: rows past the picture repeat its last one, converted again where they fall.
  const auto bands = static_cast<std::size_t>(planes.cb.height);
  const std::size_t grain = std::max<std::size_t>(1, kPiecePixels / (w * vf));
  ParallelFor(bands, grain, [&](std::size_t first, std::size_t last) {
    // Full-size chroma of the padded picture, a row for each row of an MCU's chroma sample.
    std::vector<std::uint8_t> cb(w * 2);
    std::vector<std::uint8_t> cr(w * 2);
    for (std::size_t band = first; band < last; ++band) {
      for (int dy = 0; dy < vf; ++dy) {
        const int y = static_cast<int>(band) * vf + dy;
        std::uint8_t* luma = planes.y.levels.data() + static_cast<std::size_t>(y) * w;
        std::uint8_t* cbRow = cb.data() + static_cast<std::size_t>(dy) * w;
        std::uint8_t* crRow = cr.data() + static_cast<std::size_t>(dy) * w;
        const std::size_t from = static_cast<std::size_t>(std::min(y, area.height - 1)) * columns;
        ToYCbCrRow(red.data() + from, green.data() + from, blue.data() + from, luma, cbRow, crRow,
                   columns);
        // Columns past the picture repeat its last one.
        std::fill(luma + columns, luma + w, luma[columns - 1]);
        std::fill(cbRow + columns, cbRow + w, cbRow[columns - 1]);
        std::fill(crRow + columns, crRow + w, crRow[columns - 1]);
      }
      const std::size_t at = band * cw;
      for (int k = 0; k < 2; ++k) {
        const std::uint8_t* full = (k == 0 ? cb : cr).data();
        std::uint8_t* out = (k == 0 ? planes.cb : planes.cr).levels.data() + at;
        if (hf == 1) {
          std::copy_n(full, cw, out);
        } else if (vf == 1) {
          for (std::size_t x = 0; x < cw; ++x) {
            out[x] = static_cast<std::uint8_t>((full[2 * x] + full[2 * x + 1] + 1) >> 1);
          }
        } else {
          const std::uint8_t* below = full + w;
          for (std::size_t x = 0; x < cw; ++x) {
            out[x] = static_cast<std::uint8_t>(
                (full[2 * x] + full[2 * x + 1] + below[2 * x] + below[2 * x + 1] + 2) >> 2);
          }
        }
      }
    }
  });
  return planes;
}

namespace {

// JoinYCbCr's rows first … last − 1 into `area`, sized already.
void JoinRows(const YCbCrPlanes& planes, RgbArea& area, int first, int last) {
  const int hf = HorizontalFactor(planes.subsampling);
  const int vf = VerticalFactor(planes.subsampling);
  const auto columns = static_cast<std::size_t>(area.width);
  // A chroma row brought to full size, each sample repeated over the pixels it covers.
  std::vector<std::uint8_t> cb(hf == 2 ? columns : 0);
  std::vector<std::uint8_t> cr(hf == 2 ? columns : 0);
  for (int y = first; y < last; ++y) {
    const std::uint8_t* luma =
        planes.y.levels.data() +
        static_cast<std::size_t>(y) * static_cast<std::size_t>(planes.y.width);
    const std::size_t c =
        static_cast<std::size_t>(y / vf) * static_cast<std::size_t>(planes.cb.width);
    const std::uint8_t* cbRow = planes.cb.levels.data() + c;
    const std::uint8_t* crRow = planes.cr.levels.data() + c;
    if (hf == 2) {
      for (std::size_t x = 0; x < columns; ++x) {
        cb[x] = cbRow[x / 2];
        cr[x] = crRow[x / 2];
      }
      cbRow = cb.data();
      crRow = cr.data();
    }
    const std::size_t at = static_cast<std::size_t>(y) * columns;
    ToRgbRow(luma, cbRow, crRow, area.channels[0].data() + at, area.channels[1].data() + at,
             area.channels[2].data() + at, columns);
  }
}

void SizeFor(const YCbCrPlanes& planes, RgbArea& area) {
  area.width = planes.width;
  area.height = planes.height;
  for (auto& channel : area.channels) channel.resize(area.pixels());
}

}  // namespace

RgbArea JoinYCbCr(const YCbCrPlanes& planes) {
  RgbArea area;
  SizeFor(planes, area);
  const auto columns = static_cast<std::size_t>(std::max(1, area.width));
  ParallelFor(static_cast<std::size_t>(area.height),
              std::max<std::size_t>(1, kPiecePixels / columns),
              [&](std::size_t first, std::size_t last) {
                JoinRows(planes, area, static_cast<int>(first), static_cast<int>(last));
              });
  return area;
}

void JoinYCbCrInto(const YCbCrPlanes& planes, RgbArea& area) {
  SizeFor(planes, area);
  JoinRows(planes, area, 0, area.height);
}

Isa ColourKernelsIsa() {
  // The kernels' dispatch (ZONAL_ISA_LEVELS) takes the level ForIsaInUse gives on x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return ForIsaInUse(Isa::kBaseline, Isa::kAvx2, Isa::kAvx512);
#else
  return Isa::kBaseline;
#endif
}

std::vector<std::uint8_t> LumaOfArea(const RgbArea& area) {
  std::vector<std::uint8_t> luma(area.pixels());
  ParallelFor(luma.size(), kPiecePixels, [&](std::size_t first, std::size_t last) {
    LumaRow(area.channels[0].data() + first, area.channels[1].data() + first,
            area.channels[2].data() + first, luma.data() + first, last - first);
  });
  return luma;
}

void LumaOfAreaInto(const RgbArea& area, std::vector<std::uint8_t>& luma) {
  luma.resize(area.pixels());
  LumaRow(area.channels[0].data(), area.channels[1].data(), area.channels[2].data(), luma.data(),
          luma.size());
}

}  // namespace zonal
