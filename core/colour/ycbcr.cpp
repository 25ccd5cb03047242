#include "colour/ycbcr.h"

#include <algorithm>
#include <stdexcept>

#include "filter/pass.h"

namespace zonal {
namespace {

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
  unsigned differs = 0;
  for (std::size_t i = 0; i < n; ++i) differs |= unsigned(r[i] ^ g[i]) | unsigned(r[i] ^ b[i]);
  return differs == 0;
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
  planes.y = Plane(width, height);
  planes.cb = Plane(width / hf, height / vf);
  planes.cr = Plane(width / hf, height / vf);
  // Full-size chroma of the padded picture, two rows at a time, before averaging.
  std::vector<std::uint8_t> cb(static_cast<std::size_t>(width) * 2);
  std::vector<std::uint8_t> cr(cb.size());
  const auto& [red, green, blue] = area.channels;
  for (int y0 = 0; y0 < height; y0 += vf) {
    for (int dy = 0; dy < vf; ++dy) {
      const int y = y0 + dy;
      const std::size_t from = static_cast<std::size_t>(std::min(y, area.height - 1)) *
                               static_cast<std::size_t>(area.width);
      std::uint8_t* luma = planes.y.levels.data() + static_cast<std::size_t>(y) * width;
      std::uint8_t* cbRow = cb.data() + static_cast<std::size_t>(dy) * width;
      std::uint8_t* crRow = cr.data() + static_cast<std::size_t>(dy) * width;
      for (int x = 0; x < width; ++x) {
        const std::size_t i = from + static_cast<std::size_t>(std::min(x, area.width - 1));
        const YCbCr c = ToYCbCr(red[i], green[i], blue[i]);
        luma[x] = c.y;
        cbRow[x] = c.cb;
        crRow[x] = c.cr;
      }
    }
    const int cy = y0 / vf;
    const int cw = planes.cb.width;
    std::uint8_t* cbOut = planes.cb.levels.data() + static_cast<std::size_t>(cy) * cw;
    std::uint8_t* crOut = planes.cr.levels.data() + static_cast<std::size_t>(cy) * cw;
    for (int x = 0; x < cw; ++x) {
      if (hf == 1) {
        cbOut[x] = cb[x];
        crOut[x] = cr[x];
      } else if (vf == 1) {
        cbOut[x] = static_cast<std::uint8_t>((cb[2 * x] + cb[2 * x + 1] + 1) >> 1);
        crOut[x] = static_cast<std::uint8_t>((cr[2 * x] + cr[2 * x + 1] + 1) >> 1);
      } else {
        const std::size_t a = 2 * static_cast<std::size_t>(x);
        const std::size_t b = a + static_cast<std::size_t>(width);
        cbOut[x] = static_cast<std::uint8_t>((cb[a] + cb[a + 1] + cb[b] + cb[b + 1] + 2) >> 2);
        crOut[x] = static_cast<std::uint8_t>((cr[a] + cr[a + 1] + cr[b] + cr[b + 1] + 2) >> 2);
      }
    }
  }
  return planes;
}

RgbArea JoinYCbCr(const YCbCrPlanes& planes) {
  const int hf = HorizontalFactor(planes.subsampling);
  const int vf = VerticalFactor(planes.subsampling);
  RgbArea area;
  area.width = planes.width;
  area.height = planes.height;
  for (auto& channel : area.channels) channel.resize(area.pixels());
  for (int y = 0; y < area.height; ++y) {
    const std::uint8_t* luma =
        planes.y.levels.data() + static_cast<std::size_t>(y) * planes.y.width;
    const std::size_t c =
        static_cast<std::size_t>(y / vf) * static_cast<std::size_t>(planes.cb.width);
    const std::uint8_t* cb = planes.cb.levels.data() + c;
    const std::uint8_t* cr = planes.cr.levels.data() + c;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width);
    for (int x = 0; x < area.width; ++x) {
      const auto rgb = ToRgb(luma[x], cb[x / hf], cr[x / hf]);
      area.channels[0][at + x] = rgb[0];
      area.channels[1][at + x] = rgb[1];
      area.channels[2][at + x] = rgb[2];
    }
  }
  return area;
}

std::vector<std::uint8_t> LumaOfArea(const RgbArea& area) {
  std::vector<std::uint8_t> luma(area.pixels());
  for (std::size_t i = 0; i < luma.size(); ++i) {
    luma[i] = ToYCbCr(area.channels[0][i], area.channels[1][i], area.channels[2][i]).y;
  }
  return luma;
}

}  // namespace zonal
