#include "io/png_read.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "picture/error.h"

namespace zonal {

namespace {

// The most one chunk may make libpng allocate, and how many ancillary chunks it keeps. The chunks
// read at all (PLTE, tRNS) are far smaller; these bound what a hostile file can ask for.
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t{8} << 20;
constexpr png_uint_32 kChunkCacheMax = 128;

// Ancillary chunks skipped unread: the picture is taken as stored, so none of them changes it.
// Names of four letters, each followed by its terminating zero.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0"
    "tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;

// What the libpng callbacks share with DecodePng. Lives in DecodePng's frame, outside every jump.
// The most image data libpng asks for at once: a file cut short loses at most this much of what
// it holds.
constexpr std::size_t kIdatReadSize = 512;
constexpr std::size_t kReadChunk = 64 * 1024;

struct PngJob {
  const ByteSource* source = nullptr;
  std::uint64_t offset = 0;  // where the next read from the source starts
  std::size_t used = 0;      // bytes of `buffer` handed to libpng
  std::size_t held = 0;      // bytes in `buffer`
  std::uint8_t buffer[kReadChunk];
  bool ended = false;              // the data ended before libpng was done with it
  std::exception_ptr readFailure;  // what the source threw, when it did
  char message[200] = {};          // libpng's reason for giving up
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, std::size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  while (count > 0) {
    if (job->used == job->held) {
      bool failed = false;
      try {
        job->held =
            job->source->readAt(job->offset, reinterpret_cast<std::byte*>(job->buffer), kReadChunk);
      } catch (...) {
        job->readFailure = std::current_exception();
        failed = true;
      }
      // The jump happens only once the handler above has finished.
      if (failed) png_error(png, "read failed");
      job->offset += job->held;
      job->used = 0;
      if (job->held == 0) {
        job->ended = true;
        png_error(png, "unexpected end of file");
      }
    }
    const std::size_t n = std::min(count, job->held - job->used);
    std::memcpy(out, job->buffer + job->used, n);
    job->used += n;
    out += n;
    count -= n;
  }
}

// The width and height a PNG's first chunk claims, when it starts with a header chunk.
bool ClaimedSize(const ByteSource& source, std::uint64_t* width, std::uint64_t* height) {
  std::uint8_t head[24];
  if (source.readAt(0, reinterpret_cast<std::byte*>(head), sizeof head) != sizeof head) {
    return false;
  }
  if (!HasPngSignature(head) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  *width = png_get_uint_32(head + 16);
  *height = png_get_uint_32(head + 20);
  return true;
}

// The steps below each run under their own setjmp and own no C++ objects: a libpng error jumps
// back to the step's start, which then reports failure; the caller reads the reason from the job.

bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Asks libpng for 8-bit R, G, B, A whatever the file holds; returns the number of passes.
bool SetUpTransforms(png_structp png, png_infop info, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);    // palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel
  png_set_scale_16(png);  // 16-bit samples rounded to 8 bits: round(v · 255 / 65535)
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Decodes every pass into the rows at `pixels` (`stride` bytes apart). An interlaced file's passes
// each fill in their own pixels, so a pass cut short leaves the rest as they were.
bool ReadRows(png_structp png, png_bytep pixels, std::size_t stride, png_uint_32 height,
              int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + y * stride, nullptr);
  }
  return true;
}

bool ReadEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void Refuse(const PngJob& job) {
  if (job.readFailure) std::rethrow_exception(job.readFailure);
  throw ZonalError(ErrorKind::kMalformed, std::string("PNG image is not valid: ") + job.message);
}

// R, G, B, A bytes per pixel to colours, composited over white and rounded to nearest.
void CompositeOverWhite(Picture& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    TColor* row = picture.row(y);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = 0; x < picture.width(); ++x, bytes += 4) {
      row[x] = OverWhite(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
  }
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 8 && png_sig_cmp(head.data(), 0, 8) == 0;
}

Picture DecodePng(const ByteSource& source) {
  // A claim of more pixels than any picture may hold is refused before libpng reads further.
  std::uint64_t claimedWidth = 0, claimedHeight = 0;
  if (ClaimedSize(source, &claimedWidth, &claimedHeight) &&
      claimedWidth * claimedHeight > static_cast<std::uint64_t>(kMaxPixels)) {
    throw SystemError(ENOMEM);
  }
  const auto owned = std::make_unique<PngJob>();
  PngJob& job = *owned;
  job.source = &source;
  PngReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (guard.png == nullptr) throw SystemError(ENOMEM);
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) throw SystemError(ENOMEM);
  png_structp png = guard.png;
  png_infop info = guard.info;

  png_set_read_fn(png, &job, ReadData);
  // Width and height are limited by the pixel count below, not one by one.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_cache_max(png, kChunkCacheMax);
  png_set_chunk_malloc_max(png, kChunkMallocMax);
  png_set_compression_buffer_size(png, kIdatReadSize);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);

  if (!ReadHeader(png, info)) {
    if (job.ended && !job.readFailure) throw StreamReadError();
    Refuse(job);
  }
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (std::uint64_t{width} * height > static_cast<std::uint64_t>(kMaxPixels)) {
    throw SystemError(ENOMEM);
  }
  int passes = 1;
  if (!SetUpTransforms(png, info, &passes)) Refuse(job);
  const std::size_t stride = std::size_t{width} * 4;
  if (png_get_rowbytes(png, info) != stride) {
    throw ZonalError(ErrorKind::kMalformed, "PNG image is not valid: unexpected row layout");
  }

  Picture picture(static_cast<int>(width), static_cast<int>(height), kBlack);
  // libpng writes R, G, B, A bytes straight into the picture's rows; pixels it never reaches
  // stay opaque black.
  auto* pixels = reinterpret_cast<png_bytep>(picture.row(0));
  static constexpr png_byte kOpaqueBlack[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < stride * height; i += 4) std::memcpy(pixels + i, kOpaqueBlack, 4);

  if (!ReadRows(png, pixels, stride, height, passes)) {
    // Image data that ends early keeps what was decoded; anything else damaged is refused.
    if (!job.ended || job.readFailure) Refuse(job);
  } else if (!ReadEnd(png)) {
    // Every row is there: only a missing end is forgiven, not a damaged chunk after the rows.
    if (!job.ended || job.readFailure) Refuse(job);
  }
  CompositeOverWhite(picture);
  return picture;
}

}  // namespace zonal
