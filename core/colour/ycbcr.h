// Colour as JPEG codes it: a picture's red, green and blue components, their change to luma and
// chroma (JFIF's YCbCr, ITU-T T.871), the halving of chroma (4:2:2, 4:2:0) and the way back.
// Every step works in whole numbers, exactly as written below, so every instruction-set level and
// every shell gives the same planes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "coding/area.h"
#include "isa/isa.h"
#include "picture/picture.h"

namespace zonal {

// A colour area: width × height pixels held as three planes, red, green and blue, each
// width × height levels, rows from the top.
struct RgbArea {
  int width = 0;
  int height = 0;
  std::array<std::vector<std::uint8_t>, 3> channels;  // red, green, blue

  std::size_t pixels() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
};

// The colour area the colour coders read: the top-left 400 × 400 square of `source`, white where
// the picture doesn't reach; or with `whole` the whole picture. (Transparency was composed over
// white when the picture was read.)
RgbArea ReadColourArea(const Picture& source, bool whole);

// The area as a picture (for showing it), and a picture's pixels as an area of its own size.
Picture ToPicture(const RgbArea& area);
RgbArea FromPicture(const Picture& picture);

// Whether the area has no colour: red, green and blue equal at every pixel. Its chroma is then
// 128 everywhere and only the luma carries anything (the window says so).
bool IsGrey(const RgbArea& area);

// How chroma is sampled: 4:4:4 keeps Cb and Cr whole, 4:2:2 averages each horizontal pair, 4:2:0
// each 2 × 2 group.
enum class Subsampling { k444, k422, k420 };
inline constexpr std::array<Subsampling, 3> kSubsamplings{Subsampling::k444, Subsampling::k422,
                                                          Subsampling::k420};
inline constexpr Subsampling kDefaultSubsampling = Subsampling::k420;

// "444", "422", "420"; and back (exactly), nothing for any other text.
std::string_view SubsamplingName(Subsampling subsampling);
std::optional<Subsampling> ParseSubsampling(std::string_view name);

// Luma's sampling factors in the file (chroma's are 1 × 1): 1 × 1, 2 × 1, 2 × 2.
int HorizontalFactor(Subsampling subsampling);
int VerticalFactor(Subsampling subsampling);
// The side of a minimum coded unit in pixels: 8 × 8, 16 × 8, 16 × 16.
inline int McuWidth(Subsampling subsampling) {
  return 8 * HorizontalFactor(subsampling);
}
inline int McuHeight(Subsampling subsampling) {
  return 8 * VerticalFactor(subsampling);
}

// One pixel in JFIF's YCbCr, each rounded to the nearest whole number, halves up, and clamped to
// 0 … 255, worked out exactly in whole numbers:
//   Y  = (299 R + 587 G + 114 B) / 1000                       (the same as LumaOf)
//   Cb = (−168736 R − 331264 G + 500000 B) / 1000000 + 128
//   Cr = (500000 R − 418688 G − 81312 B) / 1000000 + 128
struct YCbCr {
  std::uint8_t y = 0;
  std::uint8_t cb = 128;
  std::uint8_t cr = 128;
};
YCbCr ToYCbCr(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// And back, rounded (halves up) and clamped the same way:
//   R = Y + 1.402 (Cr − 128), G = Y − 0.344136 (Cb − 128) − 0.714136 (Cr − 128),
//   B = Y + 1.772 (Cb − 128).
std::array<std::uint8_t, 3> ToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr);

// The three planes a colour JPEG file codes. The picture is first padded to whole MCUs by
// repeating its last column and row; Y is that padded picture's luma, and Cb and Cr its chroma,
// averaged over each pair ((a + b + 1) >> 1, 4:2:2) or 2 × 2 group ((a + b + c + d + 2) >> 2,
// 4:2:0). Each plane is a GreyArea at its coded size, a whole number of 8 × 8 blocks (so its
// blocks need no padding of their own): Y is ⌈width / McuWidth⌉·McuWidth ×
// ⌈height / McuHeight⌉·McuHeight, Cb and Cr that divided by the sampling factors.
struct YCbCrPlanes {
  Subsampling subsampling = kDefaultSubsampling;
  int width = 0;  // the picture's own size, which the file's header carries
  int height = 0;
  GreyArea y;
  GreyArea cb;
  GreyArea cr;

  const GreyArea& plane(int component) const {
    return component == 0 ? y : component == 1 ? cb : cr;
  }
  GreyArea& plane(int component) { return component == 0 ? y : component == 1 ? cb : cr; }
};

// The planes of an area. Throws std::invalid_argument for an empty area.
YCbCrPlanes SplitYCbCr(const RgbArea& area, Subsampling subsampling);

// The picture the planes show, at the picture's own size: each chroma sample repeated over the
// pixels it covers (no interpolation), then ToRgb at every pixel.
RgbArea JoinYCbCr(const YCbCrPlanes& planes);

// The luma of every pixel of an area (ToYCbCr's Y), width × height levels: what psnr_y_db compares.
std::vector<std::uint8_t> LumaOfArea(const RgbArea& area);

// SplitYCbCr, JoinYCbCr, LumaOfArea and IsGrey split their rows over the core's threads
// (ParallelFor); every row is worked out alone, so the planes are the same whatever the threads.
// These two do the same on the calling thread alone, into the caller's buffers (resized as
// needed): for work that is itself one piece of many on the threads.
void JoinYCbCrInto(const YCbCrPlanes& planes, RgbArea& area);
void LumaOfAreaInto(const RgbArea& area, std::vector<std::uint8_t>& luma);

// The level of the row conversions' kernels (SplitYCbCr, JoinYCbCr, LumaOfArea), so that tests
// can see the choice.
Isa ColourKernelsIsa();

}  // namespace zonal
