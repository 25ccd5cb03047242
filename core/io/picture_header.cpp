/*
 * Finds a picture's type and the size its header claims, without decoding any pixels. PictureType
 * settles the type, by name first and signature second, and ReadHeaderSize passes the bytes to the
 * parser for that format. Each parser expects the bytes from the very start of the file and tests
 * their length before indexing. Data that stops too early gives StreamReadError, damaged data a
 * ZonalError, and a size above kMaxPixels SystemError(ENOMEM).
 */
#include "io/picture_header.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "picture/error.h"
#include "picture/picture.h"

namespace zonal {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// None of these readers checks bounds; the caller must have made sure that the bytes exist. Each
// byte is widened before the shift, since a plain int could overflow when shifted by 24.
std::uint32_t Big32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
std::uint32_t Big16(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | std::uint32_t{b[at + 1]};
}
std::uint32_t Little16(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}
std::uint32_t Little24(Bytes b, std::size_t at) {
  return Little16(b, at) | (std::uint32_t{b[at + 2]} << 16);
}
std::uint32_t Little32(Bytes b, std::size_t at) {
  return Little24(b, at) | (std::uint32_t{b[at + 3]} << 24);
}

// Data shorter than `text` gives false, so callers need no length test of their own for the bytes
// compared.
bool StartsWith(Bytes b, std::string_view text) {
  return b.size() >= text.size() &&
         std::equal(text.begin(), text.end(), b.begin(),
                    [](char c, std::uint8_t d) { return static_cast<std::uint8_t>(c) == d; });
}

// The size, when width × height (each 0 … 2³²) stays within kMaxPixels; the product is compared
// by division, as it may not fit in 64 bits.
HeaderSize Checked(std::int64_t width, std::int64_t height) {
  // The zero test guards the division. Rounding down is harmless: with a limit of 100 and a width
  // of 30 the quotient is 3, so height 3 (90 pixels) passes and height 4 (120) is refused.
  if (width != 0 && height > kMaxPixels / width) throw SystemError(ENOMEM);
  return {width, height};
}

// The CRC that PNG chunks carry, taken a byte at a time. The table, built on the first call, holds
// the effect of shifting each possible byte through eight single-bit steps.
std::uint32_t Crc32(Bytes bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The register starts as all ones and is inverted at the end; PNG defines its CRC this way, so
  // leaving out either step would make good files fail.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

[[noreturn]] void NotValid(const char* type, const std::string& reason) {
  throw ZonalError(ErrorKind::kMalformed, std::string(type) + " image is not valid: " + reason);
}

// The checks libpng makes on the signature and the header chunk, in its order, with its words; a
// claimed size above kMaxPixels is refused first, as the PNG reader does.
HeaderSize PngSize(Bytes b) {
  // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
  // height 4. An oversized claim is thus refused as out of memory even if a later check, such as
  // the CRC, would fail too.
  if (b.size() >= 24 && std::equal(kPngSignature, kPngSignature + 8, b.begin()) &&
      StartsWith(b.subspan(12), "IHDR")) {
    Checked(Big32(b, 16), Big32(b, 20));
  }
  if (b.size() < 8) throw StreamReadError();
  if (!std::equal(kPngSignature, kPngSignature + 8, b.begin())) {
    // The last four signature bytes contain line ends, which a text-mode transfer alters. If the
    // first four still match, that is the likelier damage; otherwise this was no PNG at all.
    NotValid("PNG", std::equal(kPngSignature, kPngSignature + 4, b.begin())
                        ? "PNG file corrupted by ASCII conversion"
                        : "Not a PNG file");
  }
  if (b.size() < 16) throw StreamReadError();
  const std::uint32_t length = Big32(b, 8);
  if (length > 0x7FFFFFFFu) NotValid("PNG", "PNG unsigned integer out of range");
  if (!StartsWith(b.subspan(12), "IHDR")) NotValid("PNG", "Missing IHDR before IDAT");
  if (length != 13) NotValid("PNG", "IHDR: invalid");
  // The whole header takes 33 bytes: signature 8, length 4, type 4, data 13 and CRC 4.
  if (b.size() < 33) throw StreamReadError();
  // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, but not its length
  // field.
  if (Crc32(b.subspan(12, 17)) != Big32(b, 29)) NotValid("PNG", "IHDR: CRC error");
  const std::uint32_t width = Big32(b, 16), height = Big32(b, 20);
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    NotValid("PNG", "PNG unsigned integer out of range");
  }
  // Only certain pairs are legal: palette pictures (3) stop at 8 bits, and true colour or alpha
  // (2, 4, 6) needs 8 or 16.
  const int depth = b[24], colour = b[25];
  const bool depthFits =
      (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
      (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
      ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
  // libpng's own limit on either side is a million pixels.
  if (width == 0 || height == 0 || width > 1000000 || height > 1000000 || !depthFits ||
      b[26] != 0 || b[27] != 0 || b[28] > 1) {
    NotValid("PNG", "Invalid IHDR data");
  }
  return Checked(width, height);
}

// Walks the JPEG's markers to its frame header, as libjpeg reads them.
HeaderSize JpegSize(Bytes b) {
  if (b.size() < 2) throw StreamReadError();
  if (b[0] != 0xFF || b[1] != 0xD8) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "Not a JPEG file: starts with 0x%02x 0x%02x", b[0], b[1]);
    NotValid("JPEG", reason);
  }
  std::size_t at = 2;
  for (;;) {
    // Skips anything up to a marker, then its fill bytes.
    while (at < b.size() && b[at] != 0xFF) ++at;
    while (at < b.size() && b[at] == 0xFF) ++at;
    if (at >= b.size()) throw StreamReadError();
    const int marker = b[at++];
    // These markers stand alone with no length field, so reading one here would misplace the walk.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) NotValid("JPEG", "no frame header before the image data");
    if (at + 2 > b.size()) throw StreamReadError();
    // The length counts its own two bytes, and `at` stands on them, so adding it lands on the next
    // marker. With FF E0 at offset 2, `at` is 4; a length of 16 leads to offset 20. A jump past
    // the end is caught at the top of the loop.
    const std::size_t length = Big16(b, at);
    if (length < 2) NotValid("JPEG", "Bogus marker length");  // libjpeg's words
    // C4, C8 and CC lie within the range of frame markers but do not start a frame: they are
    // Huffman tables, a reserved code and arithmetic conditioning.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frame) {
      at += length;
      continue;
    }
    // Seven bytes are read from here: length 2, precision 1, height 2, width 2. Height comes
    // before width.
    if (at + 7 > b.size()) throw StreamReadError();
    const int precision = b[at + 2];
    const std::int64_t height = Big16(b, at + 3), width = Big16(b, at + 5);
    // Comes before the checks on the kind of JPEG, so an oversized picture is reported as out of
    // memory even when it is also lossless or not 8-bit. A zero side passes here and is refused
    // below.
    Checked(width, height);
    // Both low bits are set in C3, C7, CB and CF, the lossless frames.
    if ((marker & 3) == 3) {
      throw ZonalError(ErrorKind::kUnsupported, "JPEG image is not supported: lossless JPEG");
    }
    if (precision != 8) {
      throw ZonalError(ErrorKind::kUnsupported,
                       "JPEG image is not supported: " + std::to_string(precision) +
                           "-bit samples (only 8-bit JPEG is read)");
    }
    if (width == 0 || height == 0) NotValid("JPEG", "Empty JPEG image (DNL not supported)");
    return {width, height};
  }
}

// The logical screen, grown to hold every frame: a decoder may size the picture by either.
HeaderSize GifSize(Bytes b) {
  // A file too short for the signature also ends here, as not valid rather than as ended early.
  if (!StartsWith(b, "GIF87a") && !StartsWith(b, "GIF89a")) NotValid("GIF", "no GIF signature");
  if (b.size() < 13) throw StreamReadError();
  std::int64_t width = Little16(b, 6), height = Little16(b, 8);
  Checked(width, height);
  std::size_t at = 13;
  // A global colour table holds 2^(n+1) entries of three bytes, n being the low three bits: n = 0
  // skips 6 bytes, n = 7 skips 768.
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  // Skips data sub-blocks up to and including their terminator.
  const auto skipBlocks = [&] {
    for (;;) {
      // The skips may carry `at` past the end, so it is tested before each read, here and in the
      // main loop.
      if (at >= b.size()) throw StreamReadError();
      const std::size_t size = b[at++];
      if (size == 0) return;
      at += size;
    }
  };
  for (;;) {
    if (at >= b.size()) throw StreamReadError();
    const int kind = b[at++];
    // Only the trailer ends the walk; a file that stops without one is reported as ended early.
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      ++at;  // the extension's label
      skipBlocks();
    } else if (kind == 0x2C) {
      // Nine descriptor bytes follow the block's introducer, and at least the code size after
      // them.
      if (at + 10 > b.size()) throw StreamReadError();
      // A frame may reach beyond the screen: on a screen 100 wide, a frame 20 wide at left 90
      // makes the width 110.
      width = std::max<std::int64_t>(width, std::int64_t{Little16(b, at)} + Little16(b, at + 4));
      height =
          std::max<std::int64_t>(height, std::int64_t{Little16(b, at + 2)} + Little16(b, at + 6));
      Checked(width, height);
      const int flags = b[at + 8];
      at += 9;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      ++at;  // the LZW code size
      skipBlocks();
    } else {
      NotValid("GIF", "unknown block");
    }
  }
  if (width == 0 || height == 0) NotValid("GIF", "empty picture");
  return {width, height};
}

HeaderSize WebpSize(Bytes b) {
  // Tested before the length, so a short file of another kind is called not valid, while one under
  // four bytes counts as ended early.
  if (b.size() >= 4 && !StartsWith(b, "RIFF")) NotValid("WebP", "no RIFF signature");
  // 30 bytes cover the size fields of all three chunk kinds below, so none of them needs a further
  // length test.
  if (b.size() < 30) throw StreamReadError();
  if (!StartsWith(b.subspan(8), "WEBP")) NotValid("WebP", "no WEBP signature");
  const Bytes chunk = b.subspan(12);
  std::int64_t width = 0, height = 0;
  if (StartsWith(chunk, "VP8X")) {
    // The extended header stores each side less one in 24 bits: a stored 799 means 800.
    width = std::int64_t{Little24(b, 24)} + 1;
    height = std::int64_t{Little24(b, 27)} + 1;
  } else if (StartsWith(chunk, "VP8L")) {
    if (b[20] != 0x2F) NotValid("WebP", "no lossless signature");
    // Two 14-bit fields packed from the lowest bit, each side less one: 800 × 600 is stored as 799
    // + 599 · 2¹⁴ = 9814815. The bits above them are masked off.
    const std::uint32_t bits = Little32(b, 21);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (StartsWith(chunk, "VP8 ")) {
    if (b[23] != 0x9D || b[24] != 0x01 || b[25] != 0x2A) NotValid("WebP", "no frame start code");
    // The low 14 bits are the side itself, not less one; the top two hold a scaling hint and are
    // dropped. So this is the only kind that can give a zero side, which is refused below.
    width = Little16(b, 26) & 0x3FFF;
    height = Little16(b, 28) & 0x3FFF;
  } else {
    NotValid("WebP", "unknown first chunk");
  }
  Checked(width, height);
  if (width == 0 || height == 0) NotValid("WebP", "empty picture");
  return {width, height};
}

std::string Extension(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "dir.d/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

}  // namespace

std::optional<HeaderType> HeaderTypeFromName(const std::string& name) {
  std::string ext = Extension(name);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".bmp" || ext == ".dib") return HeaderType::kBmp;
  if (ext == ".png") return HeaderType::kPng;
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") return HeaderType::kJpeg;
  if (ext == ".gif") return HeaderType::kGif;
  if (ext == ".webp") return HeaderType::kWebp;
  return std::nullopt;
}

std::optional<HeaderType> HeaderTypeFromSignature(Bytes head) {
  if (StartsWith(head, "BM")) return HeaderType::kBmp;
  if (head.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, head.begin())) {
    return HeaderType::kPng;
  }
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    return HeaderType::kJpeg;
  }
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return HeaderType::kGif;
  // Other formats use the RIFF container too, so the form type at offset 8 decides. The length
  // test must come before subspan(8), which is undefined on shorter data.
  if (StartsWith(head, "RIFF") && head.size() >= 12 && StartsWith(head.subspan(8), "WEBP")) {
    return HeaderType::kWebp;
  }
  return std::nullopt;
}

HeaderType PictureType(const std::string& name, Bytes bytes) {
  // A known extension wins over the content: GIF bytes named .png are taken as PNG, and PngSize
  // then refuses them. The signature counts only when the name tells nothing.
  if (const auto byName = HeaderTypeFromName(name)) return *byName;
  if (const auto bySignature = HeaderTypeFromSignature(bytes)) return *bySignature;
  throw ZonalError(ErrorKind::kUnsupported, "Unsupported picture type \"" + Extension(name) +
                                                "\": use .bmp, .png, .jpg, .gif or .webp");
}

HeaderSize ReadHeaderSize(HeaderType type, Bytes bytes) {
  switch (type) {
    case HeaderType::kPng:
      return PngSize(bytes);
    case HeaderType::kJpeg:
      return JpegSize(bytes);
    case HeaderType::kGif:
      return GifSize(bytes);
    case HeaderType::kWebp:
      return WebpSize(bytes);
    // Callers must handle BMP before coming here; it falls through to the throw below.
    case HeaderType::kBmp:
      break;
  }
  throw std::invalid_argument("ReadHeaderSize: BMP files are checked by DecodeBmp");
}

}  // namespace zonal
