// The libjpeg-turbo side of the colour coders. As in coding/jpeg_file.cpp, each step that calls
// the library is a function holding no C++ object with a destructor (only its job, a plain
// struct owned by the caller), run by one of jpeg_support.h's runners, so that libjpeg's error
// exit may longjmp back out of it; the caller turns a failure into JpegCodingError.
#include "colour/colour_jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstring>

#include "coding/jpeg_errors.h"
#include "coding/jpeg_support.h"
#include "isa/isa.h"
#include "picture/picture.h"

namespace zonal {
namespace {

using jpeg_errors::ErrorScope;
using jpeg_support::CheckSize;

// Everything one compression needs, set up by the caller before the step runs. The pointers are
// borrowed: the blocks, tables and pixels they lead to must outlive the run.
// WriteColourCoefficientsStep reads blocks, their counts and tables; CompressRgbStep reads rgb and
// quality; the rest serves both.
struct ColourCompressJob {
  jpeg_compress_struct cinfo;
  ErrorScope scope;
  unsigned char* buffer;  // libjpeg's memory destination, malloc'ed by it
  unsigned long size;
  int width;
  int height;
  int hFactor;
  int vFactor;
  // Either quantized values and their tables, or interleaved RGB pixels and a quality.
  const QuantizedBlock* blocks[3];
  // Counts include the blocks that pad the picture to whole MCUs, so Y's are multiples of its
  // sampling factors.
  int blocksAcross[3];
  int blocksDown[3];
  // Index 0 is Y's table, index 1 the one Cb and Cr share; the index is also the table's slot in
  // the file.
  const std::uint16_t* tables[2];
  const std::uint8_t* rgb;
  int quality;
  bool optimize;
};

// State carried from ReadColourHeaderStep to the one decoding step that follows. The header step
// fills the fields from width down, so the caller can size its buffers before any picture data is
// decoded.
struct ColourDecompressJob {
  jpeg_decompress_struct cinfo;
  ErrorScope scope;
  const unsigned char* file;
  unsigned long size;
  int width;
  int height;
  int components;
  bool jfif;
  // Four entries, the most components StartReading accepts; entries past the file's component
  // count keep the zeros the job starts with.
  int hFactor[4];
  int vFactor[4];
  int id[4];
};

// The compressor for three components of the job's size, writing to memory, with libjpeg-turbo's
// defaults for an RGB input (JFIF, YCbCr, tables 0 for Y and 1 for Cb and Cr) and Y's sampling
// factors the job's.
j_compress_ptr StartColourCompress(ColourCompressJob* job) {
  return jpeg_support::StartCompress(&job->cinfo, &job->buffer, &job->size, job->width, job->height,
                                     3, JCS_RGB);
}

// Has to come after StartColourCompress, because the library's defaults give Y factors of 2 × 2:
// without this step a 4:4:4 job would be written as 4:2:0. Cb and Cr stay at 1 × 1, so Y's factors
// alone decide the subsampling.
void SetFactors(ColourCompressJob* job) {
  j_compress_ptr cinfo = &job->cinfo;
  cinfo->comp_info[0].h_samp_factor = job->hFactor;
  cinfo->comp_info[0].v_samp_factor = job->vFactor;
  for (int c = 1; c < 3; ++c) {
    cinfo->comp_info[c].h_samp_factor = 1;
    cinfo->comp_info[c].v_samp_factor = 1;
  }
  // Optimal Huffman tables cost another pass over the data and change only the file's size, not
  // the coefficients it holds.
  cinfo->optimize_coding = job->optimize ? TRUE : FALSE;
}

// Writes values that are already quantized, so no DCT or rounding takes place and the file holds
// exactly the caller's coefficients.
void WriteColourCoefficientsStep(ColourCompressJob* job) {
  j_compress_ptr cinfo = StartColourCompress(job);
  for (int t = 0; t < 2; ++t) jpeg_support::AddQuantTable(cinfo, t, job->tables[t]);
  SetFactors(job);
  jvirt_barray_ptr arrays[3];
  for (int c = 0; c < 3; ++c) {
    // The last argument is the component's own vertical factor, the rows of blocks it has in one
    // MCU row: 2 for Y at 4:2:0, otherwise 1.
    arrays[c] = jpeg_support::RequestBlocks(cinfo, static_cast<JDIMENSION>(job->blocksAcross[c]),
                                            static_cast<JDIMENSION>(job->blocksDown[c]),
                                            static_cast<JDIMENSION>(c == 0 ? job->vFactor : 1));
  }
  // This call allocates the requested arrays but does not yet code their contents, so the blocks
  // can only be put in after it. The coding happens in jpeg_finish_compress, by which time all
  // three arrays must be filled.
  jpeg_write_coefficients(cinfo, arrays);
  for (int c = 0; c < 3; ++c) {
    jpeg_support::PutBlocks(cinfo, arrays[c], job->blocks[c],
                            static_cast<std::size_t>(job->blocksAcross[c]),
                            static_cast<JDIMENSION>(job->blocksDown[c]));
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
}

void CompressRgbStep(ColourCompressJob* job) {
  j_compress_ptr cinfo = StartColourCompress(job);
  // TRUE holds the table entries to 255 at most, as baseline JPEG requires, which matters at low
  // qualities.
  jpeg_set_quality(cinfo, job->quality, TRUE);
  SetFactors(job);
  jpeg_support::WriteRows(cinfo, job->rgb, static_cast<std::size_t>(job->width) * 3);
  jpeg_destroy_compress(cinfo);
}

// Leaves the decompressor open on success: a later step carries on from the parsed header, or the
// caller must destroy it.
void ReadColourHeaderStep(ColourDecompressJob* job) {
  jpeg_support::StartDecompress(&job->cinfo, job->file, job->size);
  job->width = static_cast<int>(job->cinfo.image_width);
  job->height = static_cast<int>(job->cinfo.image_height);
  job->components = job->cinfo.num_components;
  job->jfif = job->cinfo.saw_JFIF_marker != 0;
  // The file may declare more components than the arrays hold, and StartReading refuses such a
  // file only after this step, so the copy stops at four.
  for (int c = 0; c < std::min(job->components, 4); ++c) {
    job->hFactor[c] = job->cinfo.comp_info[c].h_samp_factor;
    job->vFactor[c] = job->cinfo.comp_info[c].v_samp_factor;
    job->id[c] = job->cinfo.comp_info[c].component_id;
  }
}

// Decodes to interleaved RGB into `out` (width × height × 3).
void DecodeRgbStep(ColourDecompressJob* job, std::uint8_t* out) {
  j_decompress_ptr cinfo = &job->cinfo;
  // Must be set between reading the header and starting decompression, which is when the library
  // chooses its conversion. A grey file then yields three equal channels.
  cinfo->out_color_space = JCS_RGB;
  jpeg_support::ReadRows(cinfo, out, static_cast<std::size_t>(job->width) * 3);
  jpeg_destroy_decompress(cinfo);
}

// Decodes the components without upsampling or conversion into the three planes, whose sizes
// the caller set from the header (each a whole number of the component's iMCU rows).
void DecodeRawStep(ColourDecompressJob* job, GreyArea* planes[3]) {
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->raw_data_out = TRUE;
  cinfo->out_color_space = JCS_YCbCr;
  jpeg_start_decompress(cinfo);
  // Sixteen row pointers per component are enough because DecompressColourPlanes lets through only
  // the known subsamplings, whose vertical factor is at most 2.
  JSAMPROW rows[3][2 * DCTSIZE];
  JSAMPARRAY arrays[3] = {rows[0], rows[1], rows[2]};
  // Raw output comes one whole MCU row at a time: 16 luma lines at 4:2:0, 8 at 4:4:4 and 4:2:2. A
  // call offering fewer lines is an error in libjpeg.
  const int lines = cinfo->max_v_samp_factor * DCTSIZE;
  for (int y = 0; cinfo->output_scanline < cinfo->output_height; y += lines) {
    for (int c = 0; c < 3; ++c) {
      const int v = cinfo->comp_info[c].v_samp_factor * DCTSIZE;
      const int top = y / cinfo->max_v_samp_factor * cinfo->comp_info[c].v_samp_factor;
      for (int k = 0; k < v; ++k) {
        rows[c][k] = planes[c]->levels.data() +
                     static_cast<std::size_t>(top + k) * static_cast<std::size_t>(planes[c]->width);
      }
    }
    jpeg_read_raw_data(cinfo, arrays, static_cast<JDIMENSION>(lines));
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
}

// Reads every component's quantized values into `out`, sized by the caller from the header.
void ReadComponentsStep(ColourDecompressJob* job, JpegComponents* out) {
  j_decompress_ptr cinfo = &job->cinfo;
  // Decodes the entropy coding of the whole file and stops before dequantization. The arrays
  // belong to the decompressor and are released by jpeg_finish_decompress, so the tables and
  // blocks are copied out first.
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(cinfo);
  for (int c = 0; c < cinfo->num_components; ++c) {
    jpeg_component_info* component = &cinfo->comp_info[c];
    JpegComponent& into = out->components[static_cast<std::size_t>(c)];
    jpeg_support::GetQuantTable(component, into.table.data());
    jpeg_support::GetBlocks(cinfo, arrays[c], into.blocks.data(),
                            static_cast<std::size_t>(into.blocksAcross),
                            static_cast<JDIMENSION>(into.blocksDown));
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
}

// Three planes into R, G, B bytes a pixel and back: moves only, built for every level so that
// the compiler may use each level's shuffles.
[[gnu::always_inline]] inline void InterleaveWith(const std::uint8_t* __restrict r,
                                                  const std::uint8_t* __restrict g,
                                                  const std::uint8_t* __restrict b,
                                                  std::uint8_t* __restrict rgb, std::size_t n) {
  // Pixel i fills bytes 3i to 3i + 2, so rgb needs room for 3n bytes. __restrict promises that no
  // buffer overlaps another; breaking that promise is undefined behaviour.
  for (std::size_t i = 0; i < n; ++i) {
    rgb[3 * i] = r[i];
    rgb[3 * i + 1] = g[i];
    rgb[3 * i + 2] = b[i];
  }
}

// The inverse of InterleaveWith, with the same demands: 3n bytes in, n bytes in each plane, no
// overlap.
[[gnu::always_inline]] inline void DeinterleaveWith(const std::uint8_t* __restrict rgb,
                                                    std::uint8_t* __restrict r,
                                                    std::uint8_t* __restrict g,
                                                    std::uint8_t* __restrict b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = rgb[3 * i];
    g[i] = rgb[3 * i + 1];
    b[i] = rgb[3 * i + 2];
  }
}

ZONAL_ISA_LEVELS(void, Interleave,
                 (const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                  std::uint8_t* rgb, std::size_t n),
                 (r, g, b, rgb, n))
ZONAL_ISA_LEVELS(void, Deinterleave,
                 (const std::uint8_t* rgb, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                  std::size_t n),
                 (rgb, r, g, b, n))

// The job stays where it is: libjpeg keeps pointers into it. Refuses a picture past kMaxPixels.
void StartReading(ColourDecompressJob& job, std::span<const std::uint8_t> file) {
  // The bytes are not copied, so the caller's file has to stay alive until the last step on this
  // job is done.
  job.file = file.data();
  job.size = static_cast<unsigned long>(file.size());
  if (!jpeg_support::FirstDecompressStep(&job, ReadColourHeaderStep))
    throw JpegCodingError(job.scope.message);
  // The product is taken in 64 bits because two 16-bit sides can overflow an int: 65535 × 65535 is
  // about 4.29 billion. The check comes before the callers allocate anything from these sizes.
  if (job.width > kMaxJpegSide || job.height > kMaxJpegSide ||
      static_cast<std::int64_t>(job.width) * job.height > kMaxPixels || job.components < 1 ||
      job.components > 4) {
    // The header step succeeded and left the decompressor open, so it is released here before the
    // throw.
    jpeg_destroy_decompress(&job.cinfo);
    throw JpegCodingError("the picture is too large");
  }
}

// The subsampling whose factors a header's three components have, if any.
std::optional<Subsampling> SubsamplingOf(const ColourDecompressJob& job) {
  if (job.components != 3) return std::nullopt;
  // Chroma must be exactly 1 × 1. A file with factors 2 × 2 for all three components has no
  // subsampling in effect, yet gets no match here.
  for (int c = 1; c < 3; ++c) {
    if (job.hFactor[c] != 1 || job.vFactor[c] != 1) return std::nullopt;
  }
  for (const Subsampling s : kSubsamplings) {
    if (job.hFactor[0] == HorizontalFactor(s) && job.vFactor[0] == VerticalFactor(s)) return s;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> WriteColourJpegCoefficients(int width, int height,
                                                      Subsampling subsampling,
                                                      const ColourBlocks& coded, bool optimize) {
  CheckSize(width, height);
  ColourCompressJob job{};
  job.width = width;
  job.height = height;
  job.hFactor = HorizontalFactor(subsampling);
  job.vFactor = VerticalFactor(subsampling);
  // Rounds up to whole MCUs, then counts Y's blocks in them. A width of 100 at 4:2:0 gives (100 +
  // 15) / 16 = 7 MCUs, so 14 blocks across for Y and 14 / 2 = 7 for each chroma plane.
  const int lumaAcross = (width + McuWidth(subsampling) - 1) / McuWidth(subsampling) * job.hFactor;
  const int lumaDown = (height + McuHeight(subsampling) - 1) / McuHeight(subsampling) * job.vFactor;
  for (int c = 0; c < 3; ++c) {
    job.blocksAcross[c] = c == 0 ? lumaAcross : lumaAcross / job.hFactor;
    job.blocksDown[c] = c == 0 ? lumaDown : lumaDown / job.vFactor;
    const auto& blocks = coded.blocks[static_cast<std::size_t>(c)];
    // PutBlocks is told these counts, not the vector's length, so a mismatch has to be caught
    // before the pointer is handed over.
    if (blocks.size() != static_cast<std::size_t>(job.blocksAcross[c]) *
                             static_cast<std::size_t>(job.blocksDown[c])) {
      throw JpegCodingError("one block per 8 x 8 of each plane's coded size");
    }
    job.blocks[c] = blocks.data();
  }
  job.tables[0] = coded.lumaTable.data();
  job.tables[1] = coded.chromaTable.data();
  job.optimize = optimize;
  return jpeg_support::RunCompress(job, WriteColourCoefficientsStep);
}

std::vector<std::uint8_t> CompressColourJpeg(const RgbArea& area, int quality,
                                             Subsampling subsampling, bool optimize) {
  CheckSize(area.width, area.height);
  if (quality < kMinQuality || quality > kMaxQuality) {
    throw JpegCodingError("quality outside 1 to 100");
  }
  // Interleave reads area.pixels() bytes from every channel without checking, so each length is
  // verified first.
  for (const auto& channel : area.channels) {
    if (channel.size() != area.pixels()) throw JpegCodingError("one level per pixel and channel");
  }
  std::vector<std::uint8_t> rgb(area.pixels() * 3);
  Interleave(area.channels[0].data(), area.channels[1].data(), area.channels[2].data(), rgb.data(),
             area.pixels());
  ColourCompressJob job{};
  job.width = area.width;
  job.height = area.height;
  job.hFactor = HorizontalFactor(subsampling);
  job.vFactor = VerticalFactor(subsampling);
  job.rgb = rgb.data();
  job.quality = quality;
  job.optimize = optimize;
  return jpeg_support::RunCompress(job, CompressRgbStep);
}

// Works in two steps on one job: the header gives the size, the buffer is allocated from it, and
// only then are the pixels decoded and split into channels.
RgbArea DecompressColourJpeg(std::span<const std::uint8_t> file) {
  ColourDecompressJob job{};
  StartReading(job, file);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(job.width) *
                                static_cast<std::size_t>(job.height) * 3);
  if (!jpeg_support::DecompressStep(&job, DecodeRgbStep, rgb.data()))
    throw JpegCodingError(job.scope.message);
  RgbArea area;
  area.width = job.width;
  area.height = job.height;
  for (auto& channel : area.channels) channel.resize(area.pixels());
  Deinterleave(rgb.data(), area.channels[0].data(), area.channels[1].data(),
               area.channels[2].data(), area.pixels());
  return area;
}

// Returns the samples as coded, with chroma still at its reduced size, where DecompressColourJpeg
// gives upsampled RGB. The planes cover whole MCUs, while width and height keep the picture's own
// size.
YCbCrPlanes DecompressColourPlanes(std::span<const std::uint8_t> file) {
  ColourDecompressJob job{};
  StartReading(job, file);
  const std::optional<Subsampling> subsampling = SubsamplingOf(job);
  if (!subsampling) {
    jpeg_destroy_decompress(&job.cinfo);
    throw JpegCodingError("not a three-component file sampled 4:4:4, 4:2:2 or 4:2:0");
  }
  YCbCrPlanes planes;
  planes.subsampling = *subsampling;
  planes.width = job.width;
  planes.height = job.height;
  const int hf = HorizontalFactor(*subsampling);
  const int vf = VerticalFactor(*subsampling);
  // A width of 100 at 4:2:0 becomes 115 / 16 · 16 = 112 for Y, and 56 for Cb and Cr.
  const int width = (job.width + 8 * hf - 1) / (8 * hf) * 8 * hf;
  const int height = (job.height + 8 * vf - 1) / (8 * vf) * 8 * vf;
  GreyArea* all[3] = {&planes.y, &planes.cb, &planes.cr};
  for (int c = 0; c < 3; ++c) {
    all[c]->width = c == 0 ? width : width / hf;
    all[c]->height = c == 0 ? height : height / vf;
    all[c]->levels.assign(all[c]->pixels(), 0);
  }
  if (!jpeg_support::DecompressStep(&job, DecodeRawStep, all))
    throw JpegCodingError(job.scope.message);
  // The decoder writes each component's own blocks (⌈its samples / 8⌉ across and down); the rest
  // of the coded size repeats their last column and row.
  for (int c = 0; c < 3; ++c) {
    GreyArea& plane = *all[c];
    const int f = c == 0 ? 1 : hf;
    const int g = c == 0 ? 1 : vf;
    // For a width of 100 at 4:2:0, Y has real blocks up to column 104 of its 112, so columns 104
    // to 111 repeat column 103. Chroma has 50 samples, rounded up to 56, which already fills its
    // plane.
    const int columns = ((job.width + f - 1) / f + 7) / 8 * 8;
    const int rows = ((job.height + g - 1) / g + 7) / 8 * 8;
    for (int y = 0; y < plane.height; ++y) {
      std::uint8_t* row = plane.levels.data() + static_cast<std::size_t>(y) * plane.width;
      // Rows run from the top, so row rows − 1 has already had its right edge filled when it is
      // copied here, and the bottom corner comes out filled too.
      if (y >= rows) {
        std::memcpy(row, plane.levels.data() + static_cast<std::size_t>(rows - 1) * plane.width,
                    static_cast<std::size_t>(plane.width));
        continue;
      }
      for (int x = columns; x < plane.width; ++x) row[x] = row[columns - 1];
    }
  }
  return planes;
}

// Reads the quantized values of a file with one to four components and whatever sampling factors
// it declares, unlike DecompressColourPlanes, which needs one of the known subsamplings.
JpegComponents ReadJpegComponents(std::span<const std::uint8_t> file) {
  ColourDecompressJob job{};
  StartReading(job, file);
  // Block counts depend on each component's factor relative to the largest one, so the maxima are
  // needed before the loop below.
  int hMax = 1;
  int vMax = 1;
  for (int c = 0; c < job.components; ++c) {
    hMax = std::max(hMax, job.hFactor[c]);
    vMax = std::max(vMax, job.vFactor[c]);
  }
  JpegComponents read;
  read.width = job.width;
  read.height = job.height;
  read.jfif = job.jfif;
  read.components.resize(static_cast<std::size_t>(job.components));
  std::int64_t total = 0;
  for (int c = 0; c < job.components; ++c) {
    JpegComponent& component = read.components[static_cast<std::size_t>(c)];
    component.id = job.id[c];
    component.horizontalFactor = job.hFactor[c];
    component.verticalFactor = job.vFactor[c];
    // The blocks libjpeg holds: whole MCUs of the component.
    const std::int64_t mcusAcross = (std::int64_t{job.width} + 8 * hMax - 1) / (8 * hMax);
    const std::int64_t mcusDown = (std::int64_t{job.height} + 8 * vMax - 1) / (8 * vMax);
    const std::int64_t across =
        (std::int64_t{job.width} * job.hFactor[c] + 8 * hMax - 1) / (8 * hMax);
    const std::int64_t down =
        (std::int64_t{job.height} * job.vFactor[c] + 8 * vMax - 1) / (8 * vMax);
    // The component's own rounded-up size is the smaller bound. For a width of 100 with factors 2
    // and 1, Y gets min(13, 14) = 13 blocks and chroma min(7, 7) = 7. Blocks that only pad out the
    // last MCU are therefore not returned, though WriteColourJpegCoefficients asks for them: 14
    // for the same Y.
    component.blocksAcross = static_cast<int>(std::min(across, mcusAcross * job.hFactor[c]));
    component.blocksDown = static_cast<int>(std::min(down, mcusDown * job.vFactor[c]));
    total += std::int64_t{component.blocksAcross} * component.blocksDown;
  }
  // Each block holds 64 coefficients, so this limits the total to that of three full-size planes
  // of kMaxPixels. It is tested before the blocks are allocated.
  if (total * 64 > 3 * kMaxPixels) {
    jpeg_destroy_decompress(&job.cinfo);
    throw JpegCodingError("the picture is too large");
  }
  for (auto& component : read.components) {
    component.blocks.resize(static_cast<std::size_t>(component.blocksAcross) *
                            static_cast<std::size_t>(component.blocksDown));
  }
  // ReadComponentsStep writes through the vectors sized above and must not resize them, since an
  // allocation could throw or be jumped over inside the step.
  if (!jpeg_support::DecompressStep(&job, ReadComponentsStep, &read))
    throw JpegCodingError(job.scope.message);
  return read;
}

}  // namespace zonal
