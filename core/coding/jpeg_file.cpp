// The libjpeg-turbo side of the coders. libjpeg reports an error by calling error_exit, which must
// not return: here it longjmps back into the runner of the step that called the library
// (jpeg_support.h). Each step is a function that holds no C++ object with a destructor (only the
// job, a plain struct owned by its caller), so the jump skips nothing that needed cleaning up; the
// caller reads the outcome from the job and turns a failure into an exception.
#include "coding/jpeg_file.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <utility>

#include "coding/entropy_bits.h"
#include "coding/jpeg_errors.h"
#include "coding/jpeg_support.h"
#include "picture/picture.h"

namespace zonal {
namespace {

using jpeg_errors::ErrorScope;
using jpeg_support::CheckSize;

// What a step needs, in one plain struct.
struct CompressJob {
  jpeg_compress_struct cinfo;
  ErrorScope scope;
  unsigned char* buffer;  // libjpeg's memory destination, malloc'ed by it
  unsigned long size;
  // The input: either grey levels, or quantized blocks and their table.
  int width;
  int height;
  const std::uint8_t* levels;
  const QuantizedBlock* blocks;
  const std::uint16_t* table;
  int quality;
  bool optimize;
};

struct DecompressJob {
  jpeg_decompress_struct cinfo;
  ErrorScope scope;
  const unsigned char* file;
  unsigned long size;
  // Outcome: what the file says, and the caller's buffers filled by the second step.
  int width;
  int height;
  int components;
  int blocksAcross;
  int blocksDown;
  std::uint16_t table[64];
};

// Creates `job`'s compressor writing to memory, set up for one grey component of the job's size
// with libjpeg-turbo's defaults. Called after the step's setjmp, so that its errors land there.
j_compress_ptr StartGreyCompress(CompressJob* job) {
  return jpeg_support::StartCompress(&job->cinfo, &job->buffer, &job->size, job->width, job->height,
                                     1, JCS_GRAYSCALE);
}

// Writes the file of `job`'s blocks; false on an error, with the message in the job.
void WriteCoefficientsStep(CompressJob* job) {
  j_compress_ptr cinfo = StartGreyCompress(job);
  jpeg_support::AddQuantTable(cinfo, 0, job->table);
  cinfo->optimize_coding = job->optimize ? TRUE : FALSE;

  const JDIMENSION across = (cinfo->image_width + 7) / 8;
  const JDIMENSION down = (cinfo->image_height + 7) / 8;
  jvirt_barray_ptr arrays[1];
  arrays[0] = jpeg_support::RequestBlocks(cinfo, across, down, 1);
  jpeg_write_coefficients(cinfo, arrays);
  jpeg_support::PutBlocks(cinfo, arrays[0], job->blocks, across, down);
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
}

void CompressLevelsStep(CompressJob* job) {
  j_compress_ptr cinfo = StartGreyCompress(job);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  cinfo->optimize_coding = job->optimize ? TRUE : FALSE;
  jpeg_support::WriteRows(cinfo, job->levels, static_cast<std::size_t>(job->width));
  jpeg_destroy_compress(cinfo);
}

// Reads the header; a greyscale-or-not file of bounded size.
void ReadHeaderStep(DecompressJob* job) {
  jpeg_support::StartDecompress(&job->cinfo, job->file, job->size);
  job->width = static_cast<int>(job->cinfo.image_width);
  job->height = static_cast<int>(job->cinfo.image_height);
  job->components = job->cinfo.num_components;
}

// Decodes to grey levels into `out` (width × height); the header step came first.
void DecodeStep(DecompressJob* job, std::uint8_t* out) {
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->out_color_space = JCS_GRAYSCALE;
  jpeg_support::ReadRows(cinfo, out, static_cast<std::size_t>(job->width));
  jpeg_destroy_decompress(cinfo);
}

// Reads the first component's quantized values into `out` (blocksAcross × blocksDown blocks,
// which the caller sized from the header); sets the table.
void ReadCoefficientsStep(DecompressJob* job, QuantizedBlock* out, std::size_t capacity) {
  j_decompress_ptr cinfo = &job->cinfo;
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(cinfo);
  jpeg_component_info* component = &cinfo->comp_info[0];
  job->blocksAcross = static_cast<int>(component->width_in_blocks);
  job->blocksDown = static_cast<int>(component->height_in_blocks);
  jpeg_support::GetQuantTable(component, job->table);
  const std::size_t across = component->width_in_blocks;
  if (across * component->height_in_blocks <= capacity) {
    jpeg_support::GetBlocks(cinfo, arrays[0], out, across, component->height_in_blocks);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
}

// The job stays where it is: libjpeg keeps pointers into it.
void StartReading(DecompressJob& job, std::span<const std::uint8_t> file) {
  job.file = file.data();
  job.size = static_cast<unsigned long>(file.size());
  if (!jpeg_support::FirstDecompressStep(&job, ReadHeaderStep))
    throw JpegCodingError(job.scope.message);
}

}  // namespace

std::vector<std::uint8_t> WriteJpegCoefficients(int width, int height,
                                                std::span<const QuantizedBlock> blocks,
                                                const QuantTable& table, bool optimize) {
  CheckSize(width, height);
  const std::size_t needed =
      static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>((height + 7) / 8);
  if (blocks.size() != needed) throw JpegCodingError("one block per 8 x 8 of the picture");
  CompressJob job{};
  job.width = width;
  job.height = height;
  job.blocks = blocks.data();
  job.table = table.data();
  job.optimize = optimize;
  return jpeg_support::RunCompress(job, WriteCoefficientsStep);
}

std::uint64_t StandardJpegFileBytes(int width, int height, std::uint64_t scanBytes) {
  CheckSize(width, height);
  static const std::uint64_t overhead = [] {
    const QuantizedBlock zero{};
    const std::vector<std::uint8_t> file =
        WriteJpegCoefficients(8, 8, {&zero, 1}, NormalizationArray(50), false);
    ScanByteCounter scan;
    scan.add(zero.data(), 0, 0);
    return file.size() - scan.finish();
  }();
  return overhead + scanBytes;
}

std::vector<std::uint8_t> CompressGreyJpeg(std::span<const std::uint8_t> levels, int width,
                                           int height, int quality, bool optimize) {
  CheckSize(width, height);
  if (levels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw JpegCodingError("one grey level per pixel");
  }
  if (quality < kMinQuality || quality > kMaxQuality) {
    throw JpegCodingError("quality outside 1 to 100");
  }
  CompressJob job{};
  job.width = width;
  job.height = height;
  job.levels = levels.data();
  job.quality = quality;
  job.optimize = optimize;
  return jpeg_support::RunCompress(job, CompressLevelsStep);
}

GreyImage DecompressGreyJpeg(std::span<const std::uint8_t> file) {
  DecompressJob job{};
  StartReading(job, file);
  if (job.width > kMaxJpegSide || job.height > kMaxJpegSide ||
      static_cast<std::int64_t>(job.width) * job.height > kMaxPixels) {
    jpeg_destroy_decompress(&job.cinfo);
    throw JpegCodingError("the picture is too large");
  }
  GreyImage image;
  image.width = job.width;
  image.height = job.height;
  image.levels.resize(static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height));
  if (!jpeg_support::DecompressStep(&job, DecodeStep, image.levels.data()))
    throw JpegCodingError(job.scope.message);
  return image;
}

JpegCoefficients ReadJpegCoefficients(std::span<const std::uint8_t> file) {
  DecompressJob job{};
  StartReading(job, file);
  const std::int64_t across = (std::int64_t{job.width} + 7) / 8;
  const std::int64_t down = (std::int64_t{job.height} + 7) / 8;
  if (across * down * 64 > kMaxPixels) {
    jpeg_destroy_decompress(&job.cinfo);
    throw JpegCodingError("the picture is too large");
  }
  // Room for the first component at full size, the most it can have.
  std::vector<QuantizedBlock> blocks(static_cast<std::size_t>(across * down));
  if (!jpeg_support::DecompressStep(&job, ReadCoefficientsStep, blocks.data(), blocks.size())) {
    throw JpegCodingError(job.scope.message);
  }
  JpegCoefficients read;
  read.width = job.width;
  read.height = job.height;
  read.components = job.components;
  read.blocksAcross = job.blocksAcross;
  read.blocksDown = job.blocksDown;
  std::copy(std::begin(job.table), std::end(job.table), read.table.begin());
  blocks.resize(static_cast<std::size_t>(job.blocksAcross) *
                static_cast<std::size_t>(job.blocksDown));
  read.blocks = std::move(blocks);
  return read;
}

}  // namespace zonal
