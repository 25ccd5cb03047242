#include "png_write.h"

#include <png.h>

#include "color.h"
#include "error.h"

namespace zonal {

// Temporary libpng writer, to be replaced by the real one.
namespace {

struct Output {
  ByteSink* sink;
  std::vector<std::uint8_t> bytes;
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + length);
}
void FlushData(png_structp) {}

bool Encode(Output& out, int width, int height, int channels, const std::uint8_t* samples) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, samples + static_cast<std::size_t>(y) * width * channels);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void Write(ByteSink& sink, int width, int height, int channels, const std::uint8_t* samples) {
  Output out{&sink, {}};
  if (!Encode(out, width, height, channels, samples)) {
    throw ZonalError(ErrorKind::kUnsupported, "PNG writing failed");
  }
  sink.write(out.bytes);
}

}  // namespace

void WritePng(ByteSink& sink, const Picture& picture) {
  bool grey = true;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const TColor c = picture.pixel(x, y);
      grey = grey && RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
      rgb.push_back(RedOf(c));
      rgb.push_back(GreenOf(c));
      rgb.push_back(BlueOf(c));
    }
  }
  if (grey) {
    std::vector<std::uint8_t> levels;
    for (std::size_t k = 0; k < rgb.size(); k += 3) levels.push_back(rgb[k]);
    Write(sink, picture.width(), picture.height(), 1, levels.data());
  } else {
    Write(sink, picture.width(), picture.height(), 3, rgb.data());
  }
}

void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels) {
  Write(sink, width, height, 1, levels.data());
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  struct Buffer : ByteSink {
    std::vector<std::uint8_t> bytes;
    void write(std::span<const std::uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
  } buffer;
  WritePng(buffer, picture);
  return buffer.bytes;
}

}  // namespace zonal
