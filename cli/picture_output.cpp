#include "picture_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/load.h"
#include "io/png_write.h"
#include "picture/error.h"

namespace zonal::cli {

std::optional<OutputFormat> OutputFormatOf(const std::string& name) {
  if (name == kStandardStream) return OutputFormat::kPng;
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
        if (errno == EINTR) continue;
        throw StandardOutputError(errno);
      }
      if (written == 0) throw StandardOutputError(EIO);
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }
};

}  // namespace

class GreyPictureOutput::StandardOutput : public StandardOutputSink {};

GreyPictureOutput::GreyPictureOutput(const std::string& name, int width, int height)
    : width_(width),
      height_(height),
      rowsLeft_(height),
      format_(OutputFormatOf(name).value_or(OutputFormat::kPng)) {
  if (name != kStandardStream) file_.emplace(name);
  if (format_ == OutputFormat::kBmp) {
    bmp_.emplace(*file_, width, height);
  } else {
    levels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
}

void GreyPictureOutput::writeRow(std::span<const std::uint8_t> levels) {
  if (rowsLeft_ <= 0) return;
  --rowsLeft_;
  if (bmp_) {
    bmp_->writeGreyRow(levels);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(width_);
  std::copy_n(
      levels.begin(), std::min(width, levels.size()),
      levels_.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(rowsLeft_)));
}

void GreyPictureOutput::finish() {
  if (format_ == OutputFormat::kPng) {
    if (file_) {
      WriteGreyPng(*file_, width_, height_, levels_);
    } else {
      StandardOutput out;
      WriteGreyPng(out, width_, height_, levels_);
    }
    levels_ = {};
  }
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
