#include "io/png_write.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "picture/error.h"
#include "threads/threads.h"

namespace zonal {

namespace {

// What the libpng callbacks share with the writer. Held outside every jump.
struct PngWriteJob {
  ByteSink* sink = nullptr;
  std::exception_ptr writeFailure;  // what the sink threw, when it did
  char message[200] = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngWriteJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    job->sink->write(std::span<const std::uint8_t>(data, length));
  } catch (...) {
    job->writeFailure = std::current_exception();
    failed = true;
  }
  // The jump happens only once the handler above has finished.
  if (failed) png_error(png, "write failed");
}

void Flush(png_structp) {}

// Where the rows come from: a picture's colours or grey levels.
struct RowSource {
  const TColor* colours = nullptr;       // width × height colours, or
  const std::uint8_t* levels = nullptr;  // width × height grey levels
  bool grey = false;                     // whether to write one grey sample per pixel
};

// Writes the whole file; owns no C++ objects, so a libpng error jumps back here and returns false.
// `row` has room for one stored row.
bool WriteAll(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
              RowSource from, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, from.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast settings that still compress well: the Paeth filter leaves mostly small residues on
  // pictures made of smooth blocks and photographs, and zlib's run-length strategy at level 1
  // packs them about as tightly as the default level 6 does, at a fraction of its time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    const std::size_t start = std::size_t{y} * width;
    if (from.levels != nullptr) {
      png_write_row(png, from.levels + start);
      continue;
    }
    const TColor* colours = from.colours + start;
    for (png_uint_32 x = 0; x < width; ++x) {
      const TColor c = colours[x];
      if (from.grey) {
        row[x] = static_cast<png_byte>(c & 0xFF);
      } else {
        row[3 * x] = static_cast<png_byte>(c & 0xFF);
        row[3 * x + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
      }
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

void Write(ByteSink& sink, int width, int height, RowSource from) {
  if (width <= 0 || height <= 0) {
    throw ZonalError(ErrorKind::kUnsupported, "An empty picture cannot be written as PNG");
  }
  PngWriteJob job;
  job.sink = &sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (png == nullptr) throw SystemError(ENOMEM);
  png_infop info = png_create_info_struct(png);
  struct Guard {
    png_structp* png;
    png_infop* info;
    ~Guard() { png_destroy_write_struct(png, info); }
  } guard{&png, &info};
  if (info == nullptr) throw SystemError(ENOMEM);
  png_set_write_fn(png, &job, WriteData, Flush);

  std::vector<png_byte> row(std::size_t(width) * (from.grey ? 1 : 3));
  if (!WriteAll(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), from,
                row.data())) {
    if (job.writeFailure) std::rethrow_exception(job.writeFailure);
    throw ZonalError(ErrorKind::kSystem, std::string("PNG could not be written: ") + job.message);
  }
}

class VectorSink final : public ByteSink {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

bool AllGrey(const Picture& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    const TColor* row = picture.row(y);
    for (int x = 0; x < picture.width(); ++x) {
      const TColor c = row[x];
      if ((c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF)) return false;
    }
  }
  return true;
}

}  // namespace

void WritePng(ByteSink& sink, const Picture& picture) {
  RowSource from;
  from.grey = AllGrey(picture);
  if (!picture.empty()) from.colours = picture.row(0);
  Write(sink, picture.width(), picture.height(), from);
}

void WriteGreyPngWithLibpng(ByteSink& sink, int width, int height,
                            std::span<const std::uint8_t> levels) {
  if (width > 0 && height > 0 &&
      levels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw ZonalError(ErrorKind::kMalformed, "Grey levels do not fill the picture");
  }
  RowSource from;
  from.grey = true;
  from.levels = levels.data();
  Write(sink, width, height, from);
}

namespace {

// What libpng writes for a grey picture with the settings above, made here so that the rows'
// filtering runs on the core's threads beside the compression: the signature, IHDR, the zlib
// stream (level 1, run-length strategy, a 32 KB window, memory level 8, as libpng asks zlib for
// it) in IDAT chunks of 8,192 bytes (the last shorter), each row led by its filter byte 4
// (Paeth, against a row of zeros above the first), and IEND. zlib's stream depends only on the
// bytes it is given, not on how they are handed over, so the file is libpng's byte for byte.
// libpng narrows zlib's window for small pictures; below kOwnEncoderBytes of row data libpng
// itself writes them.
constexpr std::size_t kOwnEncoderBytes = std::size_t{1} << 20;
constexpr std::size_t kIdatBytes = 8192;

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

void WriteChunk(ByteSink& sink, const char* type, std::span<const std::uint8_t> data) {
  std::uint8_t head[8];
  PutBigEndian(head, static_cast<std::uint32_t>(data.size()));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  std::uint8_t tail[4];
  PutBigEndian(tail, static_cast<std::uint32_t>(crc));
  sink.write(head);
  if (!data.empty()) sink.write(data);
  sink.write(tail);
}

// Row y's filter byte and its Paeth residues into `out` (width + 1 bytes); `above` is row y − 1,
// or null for the first row.
void PaethRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t width,
              std::uint8_t* out) {
  out[0] = 4;
  if (width == 0) return;
  if (above == nullptr) {
    // Against zeros Paeth predicts the left neighbour.
    out[1] = row[0];
    for (std::size_t x = 1; x < width; ++x)
      out[x + 1] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
    return;
  }
  out[1] = static_cast<std::uint8_t>(row[0] - above[0]);  // left and up-left are 0
  for (std::size_t x = 1; x < width; ++x) {
    const int left = row[x - 1];
    const int up = above[x];
    const int upLeft = above[x - 1];
    const int pa = std::abs(up - upLeft);             // |p − left|, p = left + up − upLeft
    const int pb = std::abs(left - upLeft);           // |p − up|
    const int pc = std::abs(left + up - 2 * upLeft);  // |p − upLeft|
    const int predicted = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
    out[x + 1] = static_cast<std::uint8_t>(row[x] - predicted);
  }
}

class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&stream_, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw SystemError(ENOMEM);
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses `bytes` (all of them), writing each IDAT chunk as it fills, as libpng does with
  // each row.
  void take(ByteSink& sink, std::span<const std::uint8_t> bytes) {
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    while (stream_.avail_in > 0) run(sink, Z_NO_FLUSH);
  }
  // Ends the stream and writes what is left as the last chunk, none when nothing is left.
  void finish(ByteSink& sink) {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    while (run(sink, Z_FINISH) != Z_STREAM_END) {
    }
    if (filled_ > 0) WriteChunk(sink, "IDAT", {chunk_, filled_});
  }

 private:
  int run(ByteSink& sink, int flush) {
    stream_.next_out = chunk_ + filled_;
    stream_.avail_out = static_cast<uInt>(kIdatBytes - filled_);
    const int status = deflate(&stream_, flush);
    if (status != Z_OK && status != Z_STREAM_END) {
      throw ZonalError(ErrorKind::kSystem, "PNG could not be written: zlib failed");
    }
    filled_ = kIdatBytes - stream_.avail_out;
    if (filled_ == kIdatBytes) {
      WriteChunk(sink, "IDAT", {chunk_, kIdatBytes});
      filled_ = 0;
    }
    return status;
  }

  z_stream stream_{};
  std::uint8_t chunk_[kIdatBytes];
  std::size_t filled_ = 0;
};

// Rows are filtered a batch at a time, the batch's rows side by side on the core's threads, while
// the batch before is compressed.
void WriteGreyPngOwn(ByteSink& sink, int width, int height, const std::uint8_t* levels) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  sink.write(kSignature);
  std::uint8_t header[13] = {};
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // bits per sample; colour type 0 (grey), compression, filter, no interlace
  WriteChunk(sink, "IHDR", header);

  const std::size_t stride = w + 1;
  const std::size_t batch = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
  const std::size_t batches = (h + batch - 1) / batch;
  std::vector<std::uint8_t> filtered[2];
  const auto filterBatch = [&](std::size_t k) {
    const std::size_t first = k * batch;
    const std::size_t rows = std::min(batch, h - first);
    std::vector<std::uint8_t>& out = filtered[k % 2];
    out.resize(rows * stride);
    ParallelFor(rows, 16, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t y = first + i;
        PaethRow(levels + y * w, y == 0 ? nullptr : levels + (y - 1) * w, w,
                 out.data() + i * stride);
      }
    });
  };
  Deflater deflater;
  filterBatch(0);
  for (std::size_t k = 0; k < batches; ++k) {
    ParallelFor(k + 1 < batches ? 2 : 1, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t task = first; task < last; ++task) {
        if (task == 0) {
          deflater.take(sink, filtered[k % 2]);
        } else {
          filterBatch(k + 1);
        }
      }
    });
  }
  deflater.finish(sink);
  WriteChunk(sink, "IEND", {});
}

}  // namespace

void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels) {
  // libpng filters a picture one pixel wide or high otherwise (no Paeth), and refuses one more
  // than a million pixels wide or high: those stay its own.
  constexpr int kLibpngLimit = 1000000;
  if (width > 1 && height > 1 && width <= kLibpngLimit && height <= kLibpngLimit &&
      static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height) >= kOwnEncoderBytes &&
      levels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    WriteGreyPngOwn(sink, width, height, levels.data());
    return;
  }
  WriteGreyPngWithLibpng(sink, width, height, levels);
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  VectorSink sink;
  WritePng(sink, picture);
  return sink.take();
}

}  // namespace zonal
