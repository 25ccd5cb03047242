/*
 * Writes pictures out as a BMP file, a PNG file or a PNG on descriptor 1. The grey path picks its
 * route in the constructor: rows go straight to the BMP writer, straight to a PNG row writer, or
 * into levels_ until finish() encodes them. A caller hands over the rows, then calls finish() and
 * then publish(). The colour path takes a whole picture and does all of that inside write().
 */
#include "picture_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "io/load.h"
#include "io/png_write.h"
#include "picture/error.h"

namespace zonal::cli {

std::optional<OutputFormat> OutputFormatOf(const std::string& name) {
  if (name == kStandardStream) return OutputFormat::kPng;
  // An unrecognised extension is folded into the JPEG case, so both end in nullopt.
  switch (FormatFromExtension(name).value_or(PictureFormat::kJpeg)) {
    case PictureFormat::kBmp:
      return OutputFormat::kBmp;
    case PictureFormat::kPng:
      return OutputFormat::kPng;
    case PictureFormat::kJpeg:
      break;  // read, but never written
  }
  return std::nullopt;
}

StandardOutputError::StandardOutputError(int code)
    : std::runtime_error("cannot write standard output: " + SystemErrorText(code)) {}

namespace {

// Unbuffered writes to descriptor 1: the PNG arrives in one piece, after the pass.
class StandardOutputSink : public ByteSink {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (written < 0) {
        // Interrupted before any byte was taken: the same span is tried again.
        if (errno == EINTR) continue;
        throw StandardOutputError(errno);
      }
      // Zero bytes taken would otherwise repeat this loop forever.
      if (written == 0) throw StandardOutputError(EIO);
      // A write may be partial: if 60 of 100 bytes are taken, the remaining 40 go round again.
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }
};

}  // namespace

class GreyPictureOutput::StandardOutput : public StandardOutputSink {};

// A PNG on its way to standard output, held until it is whole.
class GreyPictureOutput::MemoryOutput : public ByteSink {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> bytes_;
};

GreyPictureOutput::GreyPictureOutput(const std::string& name, int width, int height, RowOrder order)
    : width_(width),
      height_(height),
      rowsLeft_(height),
      format_(OutputFormatOf(name).value_or(OutputFormat::kPng)),
      order_(order) {
  // Checked before the file is opened, so a refused order leaves no temporary file behind.
  if (order_ == RowOrder::kTopDown && format_ != OutputFormat::kPng) {
    throw std::logic_error("GreyPictureOutput: only a PNG is written from the top down");
  }
  if (name != kStandardStream) file_.emplace(name);
  // Dereferencing file_ is sound here because "-" always maps to PNG, so a BMP has a file.
  if (format_ == OutputFormat::kBmp) {
    bmp_.emplace(*file_, width, height);
  } else if (order_ == RowOrder::kBottomUp) {
    levels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } else {
    if (!file_) memory_ = std::make_unique<MemoryOutput>();
    ByteSink& sink = file_ ? static_cast<ByteSink&>(*file_) : *memory_;
    png_ = std::make_unique<PngRowWriter>(sink, width, height, true);
  }
}

// Defined here because destroying memory_ needs the complete MemoryOutput, which the header only
// declares.
GreyPictureOutput::~GreyPictureOutput() = default;

void GreyPictureOutput::writeRow(std::span<const std::uint8_t> levels) {
  // Rows beyond the height are ignored.
  if (rowsLeft_ <= 0) return;
  --rowsLeft_;
  if (bmp_) {
    bmp_->writeGreyRow(levels);
    return;
  }
  if (png_) {
    png_->writeRow(levels.data());
    return;
  }
  // rowsLeft_ is already decremented, so it is this row's index from the top: with height 3 the
  // first row lands at 2 and the last at 0. A short row leaves its remaining pixels at 0.
  const std::size_t width = static_cast<std::size_t>(width_);
  std::copy_n(
      levels.begin(), std::min(width, levels.size()),
      levels_.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(rowsLeft_)));
}

void GreyPictureOutput::finish() {
  if (png_) {
    png_->finish();
    png_.reset();
    if (memory_) {
      StandardOutput out;
      out.write(memory_->bytes_);
      memory_.reset();
    }
  } else if (format_ == OutputFormat::kPng) {
    if (file_) {
      WriteGreyPng(*file_, width_, height_, levels_);
    } else {
      StandardOutput out;
      WriteGreyPng(out, width_, height_, levels_);
    }
    levels_ = {};
  }
  // Comes after the encoder, whose last bytes must be in the file before it is completed.
  if (file_) file_->finish();
}

void GreyPictureOutput::publish() {
  if (file_) file_->publish();
}

ColourPictureOutput::ColourPictureOutput(const std::string& name)
    : format_(OutputFormatOf(name).value_or(OutputFormat::kPng)) {
  if (name != kStandardStream) file_.emplace(name);
}

void ColourPictureOutput::write(const Picture& picture) {
  if (format_ == OutputFormat::kBmp) {
    Bmp24Writer bmp(*file_, picture.width(), picture.height());
    // Bottom row first, the order in which the grey path feeds its BMP writer too.
    for (int y = picture.height() - 1; y >= 0; --y) {
      bmp.writeRow({picture.row(y), static_cast<std::size_t>(picture.width())});
    }
  } else if (file_) {
    WriteRgbPng(*file_, picture);
  } else {
    StandardOutputSink out;
    WriteRgbPng(out, picture);
  }
  if (file_) {
    file_->finish();
    file_->publish();
  }
}

}  // namespace zonal::cli
