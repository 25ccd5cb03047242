// Where zonal-cli's pictures go: a BMP or PNG file chosen by its name's extension, or a PNG on
// standard output for the name "-".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/atomic_file.h"
#include "io/bmp_write.h"

namespace zonal::cli {

enum class OutputFormat { kBmp, kPng };

// As INPUT: standard input. As OUTPUT or --error FILE: standard output.
inline constexpr char kStandardStream[] = "-";

// The format of a picture written under `name`: .bmp and .dib give a 24-bit BMP, .png a greyscale
// PNG (the extension in any case), and "-" a PNG on standard output. Nothing for any other name.
std::optional<OutputFormat> OutputFormatOf(const std::string& name);

// A grey picture on its way to its file or to standard output. Rows come as a pass hands them
// over, from the bottom row up. A BMP file is written as the rows come; a PNG is written top
// down, so its grey levels are held until the last row is in.
class GreyPictureOutput {
 public:
  // Opens the temporary file beside `name` at once, so that a folder that can't be written shows
  // before the pass. `name` must have a format (OutputFormatOf). Throws WriteError.
  GreyPictureOutput(const std::string& name, int width, int height);

  // The next row up: `width` grey levels.
  void writeRow(std::span<const std::uint8_t> levels);
  // Completes the picture: a file is written out and synced but not yet in place; standard output
  // receives the whole PNG. Throws WriteError, or StandardOutputError.
  void finish();
  // Puts a finished file in place; nothing to do for standard output. Throws WriteError.
  void publish();

 private:
  class StandardOutput;

  int width_;
  int height_;
  int rowsLeft_;
  OutputFormat format_;
  std::optional<OutputFile> file_;
  std::optional<Bmp24Writer> bmp_;
  std::vector<std::uint8_t> levels_;  // a PNG's grey levels, top row first
};

// Writes a colour picture under `name` as GreyPictureOutput would (`name` must have a format): a
// 24-bit BMP, or an 8-bit RGB PNG even where every pixel is grey, to its file or to standard
// output for "-". The file is opened before anything is written to it, complete and synced before
// it replaces anything. Throws WriteError or StandardOutputError.
class ColourPictureOutput {
 public:
  // Opens the temporary file beside `name` at once.
  explicit ColourPictureOutput(const std::string& name);
  // Writes the picture and puts the file in place.
  void write(const Picture& picture);

 private:
  OutputFormat format_;
  std::optional<OutputFile> file_;
};

// Standard output could not take the picture. what() is "cannot write standard output: <reason>".
class StandardOutputError : public std::runtime_error {
 public:
  explicit StandardOutputError(int code);
};

}  // namespace zonal::cli
