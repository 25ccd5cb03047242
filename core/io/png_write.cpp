#include "io/png_write.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "picture/error.h"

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

// The steps below each run under setjmp and own no C++ objects: a libpng error jumps back to the
// step's start, which reports failure; the caller reads the reason from the job.

bool WriteHeader(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                 bool grey) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast settings that still compress well: the Paeth filter leaves mostly small residues on
  // pictures made of smooth blocks and photographs, and zlib's run-length strategy at level 1
  // packs them about as tightly as the default level 6 does, at a fraction of its time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, png_const_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool WriteEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

// The libpng state of one file, and what its callbacks share with the writer.
struct PngRowWriter::State {
  PngWriteJob job;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~State() { png_destroy_write_struct(&png, &info); }

  // What a failed step leaves: the sink's own exception, or libpng's message.
  [[noreturn]] void refuse() const {
    if (job.writeFailure) std::rethrow_exception(job.writeFailure);
    throw ZonalError(ErrorKind::kSystem, std::string("PNG could not be written: ") + job.message);
  }
};

PngRowWriter::PngRowWriter(ByteSink& sink, int width, int height, bool grey)
    : state_(std::make_unique<State>()), rowsLeft_(height) {
  if (width <= 0 || height <= 0) {
    throw ZonalError(ErrorKind::kUnsupported, "An empty picture cannot be written as PNG");
  }
  State& state = *state_;
  state.job.sink = &sink;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state.job, OnError, OnWarning);
  if (state.png == nullptr) throw SystemError(ENOMEM);
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) throw SystemError(ENOMEM);
  png_set_write_fn(state.png, &state.job, WriteData, Flush);
  if (!WriteHeader(state.png, state.info, static_cast<png_uint_32>(width),
                   static_cast<png_uint_32>(height), grey)) {
    failed_ = true;
    state.refuse();
  }
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::writeRow(const std::uint8_t* samples) {
  if (failed_ || rowsLeft_ <= 0) throw std::logic_error("PngRowWriter: no row may follow");
  --rowsLeft_;
  if (!WriteOneRow(state_->png, samples)) {
    failed_ = true;
    state_->refuse();
  }
}

void PngRowWriter::finish() {
  if (failed_ || rowsLeft_ != 0) throw std::logic_error("PngRowWriter: rows are missing");
  if (!WriteEnd(state_->png, state_->info)) {
    failed_ = true;
    state_->refuse();
  }
}

namespace {

// Where the rows come from: a picture's colours or grey levels.
struct RowSource {
  const TColor* colours = nullptr;       // width × height colours, or
  const std::uint8_t* levels = nullptr;  // width × height grey levels
  bool grey = false;                     // whether to write one grey sample per pixel
};

void Write(ByteSink& sink, int width, int height, RowSource from) {
  PngRowWriter writer(sink, width, height, from.grey);
  std::vector<png_byte> row(std::size_t(width) * (from.grey ? 1 : 3));
  for (int y = 0; y < height; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (from.levels != nullptr) {
      writer.writeRow(from.levels + start);
      continue;
    }
    const TColor* colours = from.colours + start;
    for (int x = 0; x < width; ++x) {
      const TColor c = colours[x];
      if (from.grey) {
        row[x] = static_cast<png_byte>(c & 0xFF);
      } else {
        row[3 * x] = static_cast<png_byte>(c & 0xFF);
        row[3 * x + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
      }
    }
    writer.writeRow(row.data());
  }
  writer.finish();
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

void WriteRgbPng(ByteSink& sink, const Picture& picture) {
  RowSource from;
  if (!picture.empty()) from.colours = picture.row(0);
  Write(sink, picture.width(), picture.height(), from);
}

void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels) {
  if (width > 0 && height > 0 &&
      levels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw ZonalError(ErrorKind::kMalformed, "Grey levels do not fill the picture");
  }
  RowSource from;
  from.grey = true;
  from.levels = levels.data();
  Write(sink, width, height, from);
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  VectorSink sink;
  WritePng(sink, picture);
  return sink.take();
}

std::vector<std::uint8_t> EncodeRgbPng(const Picture& picture) {
  VectorSink sink;
  WriteRgbPng(sink, picture);
  return sink.take();
}

}  // namespace zonal
