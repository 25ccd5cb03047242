// Reading a picture file of any kind the program knows, choosing the reader by the file name's
// extension, or by the first bytes where there is no name (standard input).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/error.h"
#include "picture/picture.h"

namespace zonal {

enum class PictureFormat { kBmp, kPng, kJpeg };

// The format a file name's extension names, case-insensitively: .bmp and .dib, .png, and .jpg,
// .jpeg, .jpe and .jfif. Anything else, or no extension, gives nothing.
std::optional<PictureFormat> FormatFromExtension(const std::string& path);

// The extension of the last component of `path`, with its dot ("" when there is none).
std::string Extension(const std::string& path);

// Unsupported picture type ".xyz": use .bmp, .png or .jpg
ZonalError UnsupportedTypeError(const std::string& path);

// Loads the picture file `path` (a relative path resolves against the current directory) with the
// reader its extension names. Throws ZonalError: UnsupportedTypeError for an unknown extension,
// CannotOpenError when the file cannot be opened, or the reader's own error.
Picture LoadPicture(const std::string& path);

// The format whose signature `head` starts with ("BM", the PNG signature, a JPEG start of image).
std::optional<PictureFormat> FormatFromSignature(std::span<const std::uint8_t> head);

// Reads a whole picture from the descriptor `fd` (standard input, a pipe), recognising its format
// by its signature; `name` stands for the stream in messages. Throws ZonalError.
Picture ReadPictureStream(int fd, const std::string& name);

class InputFile;
class JpegRowReader;
class MemorySource;

// A picture read as its rows are wanted, top down, for work that can begin on the first rows
// while the rest are being read: a JPEG that needs no EXIF turn is decoded a band of rows at a
// time; any other picture is read whole on opening. The colours are LoadPicture's or
// ReadPictureStream's, and so are the errors, those of a JPEG's image data coming from read().
class PictureRows {
 public:
  // The file `path`, as LoadPicture reads it.
  explicit PictureRows(const std::string& path);
  // The descriptor `fd`, as ReadPictureStream reads it.
  PictureRows(int fd, const std::string& name);
  ~PictureRows();
  PictureRows(const PictureRows&) = delete;
  PictureRows& operator=(const PictureRows&) = delete;

  int width() const { return picture().width(); }
  int height() const { return picture().height(); }
  // The picture, of which rows [0, rows read) hold their colours (every row when it was read
  // whole).
  const Picture& picture() const;
  Picture& picture();
  // Reads the rows up to `rows`, when not read already. Throws ZonalError.
  void read(int rows);
  // The whole picture; none is held after.
  Picture take();

 private:
  void open(std::optional<PictureFormat> format);
  void release();  // the input, once the picture is read

  std::unique_ptr<InputFile> file_;
  std::vector<std::uint8_t> bytes_;  // standard input's bytes
  std::unique_ptr<MemorySource> memory_;
  std::unique_ptr<JpegRowReader> jpeg_;  // while a JPEG is read by bands
  Picture whole_;                        // a picture read whole
};

}  // namespace zonal
