// The pieces of libjpeg-turbo work that the grey files (jpeg_file.cpp) and the colour files
// (colour_jpeg.cpp) share: the compressor set up on a memory destination, quantization tables and
// coefficient blocks in and out, rows of samples in and out, and the written file taken over.
// Include it after jpeglib.h.
//
// The functions that call the library are plain C-style helpers owning no C++ object with a
// destructor: they run inside a step's setjmp scope (the runners below, with jpeg_errors.h), and
// libjpeg's error exit may longjmp out of them back into the runner.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "coding/jpeg_errors.h"
#include "coding/jpeg_file.h"
#include "coding/quantization.h"

namespace zonal::jpeg_support {

// Refuses a picture size no JPEG file has.
inline void CheckSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
    throw JpegCodingError("a JPEG file's sides are 1 to 65500 pixels");
  }
}

// Creates the compressor `cinfo` writing to memory (`*buffer`, `*size`, malloc'ed by libjpeg),
// set up for `components` components of a width × height picture in `space` with libjpeg-turbo's
// defaults. Called after the step's setjmp, so that its errors land there.
inline j_compress_ptr StartCompress(jpeg_compress_struct* cinfo, unsigned char** buffer,
                                    unsigned long* size, int width, int height, int components,
                                    J_COLOR_SPACE space) {
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = components;
  cinfo->in_color_space = space;
  jpeg_set_defaults(cinfo);
  return cinfo;
}

// Installs `values` (64, natural order) as quantization table `slot`.
inline void AddQuantTable(j_compress_ptr cinfo, int slot, const std::uint16_t* values) {
  unsigned int table[64];
  for (int i = 0; i < 64; ++i) table[i] = values[i];
  // Scale 100 with baseline limits keeps every entry as given (they are 1 … 255 already).
  jpeg_add_quant_table(cinfo, slot, table, 100, TRUE);
}

// A component's block array of across × down blocks, accessed `rows` block rows at a time.
inline jvirt_barray_ptr RequestBlocks(j_compress_ptr cinfo, JDIMENSION across, JDIMENSION down,
                                      JDIMENSION rows) {
  return (*cinfo->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                            TRUE, across, down, rows);
}

// Copies across × down blocks (raster order) into a block array after jpeg_write_coefficients.
inline void PutBlocks(j_compress_ptr cinfo, jvirt_barray_ptr array, const QuantizedBlock* blocks,
                      std::size_t across, JDIMENSION down) {
  for (JDIMENSION row = 0; row < down; ++row) {
    JBLOCKARRAY rows = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                         array, row, 1, TRUE);
    const QuantizedBlock* from = blocks + static_cast<std::size_t>(row) * across;
    for (std::size_t column = 0; column < across; ++column) {
      std::memcpy(rows[0][column], from[column].data(), sizeof(JBLOCK));
    }
  }
}

// Copies across × down blocks of a block array after jpeg_read_coefficients into `out` (raster
// order).
inline void GetBlocks(j_decompress_ptr cinfo, jvirt_barray_ptr array, QuantizedBlock* out,
                      std::size_t across, JDIMENSION down) {
  for (JDIMENSION row = 0; row < down; ++row) {
    JBLOCKARRAY rows = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                         array, row, 1, FALSE);
    for (std::size_t column = 0; column < across; ++column) {
      std::memcpy(out[static_cast<std::size_t>(row) * across + column].data(), rows[0][column],
                  sizeof(JBLOCK));
    }
  }
}

// A component's quantization table into `out` (64 entries; zeros if it has none).
inline void GetQuantTable(const jpeg_component_info* component, std::uint16_t* out) {
  const JQUANT_TBL* table = component->quant_table;
  for (int i = 0; i < 64; ++i) out[i] = table ? table->quantval[i] : 0;
}

// Compresses every row of `samples`, `rowBytes` bytes each, and finishes the file.
inline void WriteRows(j_compress_ptr cinfo, const std::uint8_t* samples, std::size_t rowBytes) {
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + cinfo->next_scanline * rowBytes);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

// Creates the decompressor `cinfo` on a file in memory and reads its header. Called after the
// step's setjmp.
inline void StartDecompress(jpeg_decompress_struct* cinfo, const unsigned char* file,
                            unsigned long size) {
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, file, size);
  jpeg_read_header(cinfo, TRUE);
}

// Decodes every row into `out`, `rowBytes` bytes each, and finishes.
inline void ReadRows(j_decompress_ptr cinfo, std::uint8_t* out, std::size_t rowBytes) {
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out + cinfo->output_scanline * rowBytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
}

// The step runners. Each runs `body`, the library calls of one step, with libjpeg's error exit
// landing back here: true when the body ran through; false, with the library's object destroyed
// and its message in job->scope, when the error exit jumped back. A runner and its body own no
// C++ object with a destructor, so the jump skips nothing that needed cleaning up. The job (a
// plain struct with `cinfo` and `scope`) stays where it is: libjpeg keeps pointers into it.

// A compress job's one step, its error exit set up first.
template <typename Job>
bool CompressStep(Job* job, void (*body)(Job*)) {
  jpeg_errors::SetUpErrors(job, reinterpret_cast<j_common_ptr>(&job->cinfo));
  if (setjmp(job->scope.jump)) {
    jpeg_destroy_compress(&job->cinfo);
    return false;
  }
  body(job);
  return true;
}

// A decompress job's first step (its header), its error exit set up first.
template <typename Job>
bool FirstDecompressStep(Job* job, void (*body)(Job*)) {
  jpeg_errors::SetUpErrors(job, reinterpret_cast<j_common_ptr>(&job->cinfo));
  if (setjmp(job->scope.jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    return false;
  }
  body(job);
  return true;
}

// A decompress job's later step, with the body's other arguments.
template <typename Job, typename... Args>
bool DecompressStep(Job* job, void (*body)(Job*, Args...), std::type_identity_t<Args>... args) {
  if (setjmp(job->scope.jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    return false;
  }
  body(job, args...);
  return true;
}

// The file a compress job's `body` writes: its bytes, libjpeg's buffer freed either way.
template <typename Job>
std::vector<std::uint8_t> RunCompress(Job& job, void (*body)(Job*)) {
  if (!CompressStep(&job, body)) {
    std::free(job.buffer);
    throw JpegCodingError(job.scope.message);
  }
  std::vector<std::uint8_t> bytes(job.buffer, job.buffer + job.size);
  std::free(job.buffer);
  job.buffer = nullptr;
  return bytes;
}

}  // namespace zonal::jpeg_support
