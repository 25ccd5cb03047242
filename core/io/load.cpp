/*
 * Picks a decoder for a picture and runs it, either in one go or a band of rows at a time. A path
 * is judged by its extension and a descriptor's bytes by their signature, so a misnamed file goes
 * to the reader its name calls for. The banded reader holds its input open only while an upright
 * JPEG is being decoded. In that state the JPEG reader owns the picture; otherwise the finished
 * picture is held directly and reading further rows does nothing.
 */
#include "io/load.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "io/bmp.h"
#include "io/byte_source.h"
#include "io/jpeg_read.h"
#include "io/png_read.h"

namespace zonal {

// The directory part is cut off first, so that a dot in it is not taken for the extension's:
// "shots.v2/cat" leaves "cat" and gives "", while "a.tar.PNG" gives ".PNG", its case kept.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  return name.substr(dot);
}

std::optional<PictureFormat> FormatFromExtension(const std::string& path) {
  std::string ext = Extension(path);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".bmp" || ext == ".dib") return PictureFormat::kBmp;
  if (ext == ".png") return PictureFormat::kPng;
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") {
    return PictureFormat::kJpeg;
  }
  return std::nullopt;
}

ZonalError UnsupportedTypeError(const std::string& path) {
  return ZonalError(ErrorKind::kUnsupported,
                    "Unsupported picture type \"" + Extension(path) + "\": use .bmp, .png or .jpg");
}

namespace {

Picture Decode(PictureFormat format, const ByteSource& source) {
  switch (format) {
    case PictureFormat::kBmp:
      return DecodeBmp(source);
    case PictureFormat::kPng:
      return DecodePng(source);
    case PictureFormat::kJpeg:
      return DecodeJpeg(source);
  }
  throw UnsupportedError();
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  const std::optional<PictureFormat> format = FormatFromExtension(path);
  if (!format) throw UnsupportedTypeError(path);
  if (*format == PictureFormat::kBmp) return LoadBmpFile(path);
  const InputFile file(path);
  return Decode(*format, file.source());
}

std::optional<PictureFormat> FormatFromSignature(std::span<const std::uint8_t> head) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (HasBmpSignature(head)) return PictureFormat::kBmp;
  if (head.size() >= sizeof kPng && std::equal(kPng, kPng + sizeof kPng, head.begin())) {
    return PictureFormat::kPng;
  }
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    return PictureFormat::kJpeg;
  }
  return std::nullopt;
}

Picture ReadPictureStream(int fd, const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadStream(fd, name);
  // An empty stream is the empty picture, as an empty BMP file is.
  if (bytes.empty()) return Picture();
  const std::optional<PictureFormat> format = FormatFromSignature(bytes);
  if (!format)
    throw ZonalError(ErrorKind::kUnsupported,
                     "Unrecognised picture data on " + name + ": expected BMP, PNG or JPEG");
  // The temporary source lives until the end of this full expression, so it outlasts the decoding.
  return Decode(*format, MemorySource(bytes));
}

PictureRows::PictureRows(const std::string& path) {
  const std::optional<PictureFormat> format = FormatFromExtension(path);
  if (!format) throw UnsupportedTypeError(path);
  if (*format == PictureFormat::kBmp) {
    whole_ = LoadBmpFile(path);
    return;
  }
  file_ = std::make_unique<InputFile>(path);
  open(format);
}

PictureRows::PictureRows(int fd, const std::string& name) : bytes_(ReadStream(fd, name)) {
  // An empty stream is the empty picture, as an empty BMP file is.
  if (bytes_.empty()) return;
  const std::optional<PictureFormat> format = FormatFromSignature(bytes_);
  if (!format)
    throw ZonalError(ErrorKind::kUnsupported,
                     "Unrecognised picture data on " + name + ": expected BMP, PNG or JPEG");
  memory_ = std::make_unique<MemorySource>(bytes_);
  open(format);
}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr needs
// to delete them. Members go in reverse order of declaration, so the JPEG reader goes before the
// source it points to.
PictureRows::~PictureRows() = default;

// Needs a format that is set, and either file_ or memory_ already in place.
void PictureRows::open(std::optional<PictureFormat> format) {
  const ByteSource& source = file_ ? file_->source() : *memory_;
  if (*format == PictureFormat::kJpeg) {
    jpeg_ = std::make_unique<JpegRowReader>(source);
    // Returns without release(), since the reader goes on fetching from the source in later read()
    // calls.
    if (jpeg_->upright()) return;  // read by bands
    whole_ = jpeg_->take();
    jpeg_.reset();
  } else {
    whole_ = Decode(*format, source);
  }
  release();
}

void PictureRows::release() {
  file_.reset();
  memory_.reset();
  bytes_ = {};
}

// A reference obtained while jpeg_ is set points into that reader, so it must not be used after
// take().
const Picture& PictureRows::picture() const {
  return jpeg_ ? jpeg_->picture() : whole_;
}

Picture& PictureRows::picture() {
  return jpeg_ ? jpeg_->picture() : whole_;
}

void PictureRows::read(int rows) {
  if (jpeg_) jpeg_->readRows(rows);
}

Picture PictureRows::take() {
  if (jpeg_) {
    whole_ = jpeg_->take();
    // The reader keeps a pointer to the source, so it is destroyed before release() drops the
    // input.
    jpeg_.reset();
    release();
  }
  return std::move(whole_);
}

}  // namespace zonal
