// What a picture file's header says: its type and its size, read from the first bytes without
// decoding the picture. A program that hands the decoding to another decoder (the browser's, in
// the page) refuses with this what the program's own readers would refuse before decoding: a
// damaged header, or more pixels than any picture may hold.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zonal {

// The picture types whose headers are read here. BMP has its own reader in the core, which
// checks its header itself.
enum class HeaderType { kBmp, kPng, kJpeg, kGif, kWebp };

// The type a file name's extension names, case-insensitively: .bmp and .dib, .png, .jpg, .jpeg,
// .jpe and .jfif, .gif, .webp. Anything else, or no extension, gives nothing.
std::optional<HeaderType> HeaderTypeFromName(const std::string& name);

// The type whose signature `head` starts with.
std::optional<HeaderType> HeaderTypeFromSignature(std::span<const std::uint8_t> head);

// The type of a file called `name` holding `bytes`: by the extension, or by the signature when the
// extension names none. Throws ZonalError (kUnsupported, "Unsupported picture type ".xyz": use
// .bmp, .png, .jpg, .gif or .webp") when neither tells.
HeaderType PictureType(const std::string& name, std::span<const std::uint8_t> bytes);

struct HeaderSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The size the header of a PNG, JPEG, GIF or WebP file claims (as stored: a JPEG that its EXIF
// orientation turns upright has its sides swapped once decoded), checked as the program's readers
// check it, with the same messages where the program has a reader of its own:
//  - a picture above kMaxPixels: SystemError(ENOMEM);
//  - a file that ends inside its headers: StreamReadError();
//  - PNG: "PNG image is not valid: <libpng's words>" for a broken signature or IHDR chunk;
//  - JPEG: "JPEG image is not valid: Not a JPEG file: starts with 0x.. 0x..", and "JPEG image is
//    not supported: ..." for lossless JPEG and samples of other than 8 bits;
//  - GIF and WebP: "GIF image is not valid: <reason>", "WebP image is not valid: <reason>".
// BMP is not read here (DecodeBmp checks its own header): kBmp throws std::invalid_argument.
// Only the header is read: damage further on is for the decoder to find.
HeaderSize ReadHeaderSize(HeaderType type, std::span<const std::uint8_t> bytes);

}  // namespace zonal
