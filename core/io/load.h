// Reading a picture file of any kind the program knows, choosing the reader by the file name's
// extension, or by the first bytes where there is no name (standard input).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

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

}  // namespace zonal
