// Where zonal-cli's pictures go: a BMP or PNG file chosen by its name's extension, or a PNG on
// standard output for the name "-".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/atomic_file.h"
#include "io/bmp_write.h"
#include "io/png_write.h"

namespace zonal::cli {

enum class OutputFormat { kBmp, kPng };

// As INPUT: standard input. As OUTPUT or --error FILE: standard output.
inline constexpr char kStandardStream[] = "-";

// The format of a picture written under `name`: .bmp and .dib give a 24-bit BMP, .png a greyscale
// PNG (the extension in any case), and "-" a PNG on standard output. Nothing for any other name.
std::optional<OutputFormat> OutputFormatOf(const std::string& name);

// The order a pass hands its rows over in.
enum class RowOrder { kBottomUp, kTopDown };

// A grey picture on its way to its file or to standard output. Rows come as a pass hands them
// over: from the bottom row up, or from the top down. A BMP file is written as the rows come from
// the bottom up, a PNG as they come from the top down; a PNG whose rows come from the bottom up
// is held as grey levels until the last row is in. Standard output receives its PNG in one piece,
// once the last row is in.
class GreyPictureOutput {
 public:
  // Opens the temporary file beside `name` at once, so that a folder that can't be written shows
  // before the pass. `name` must have a format (OutputFormatOf), and rows from the top down are
  // for a PNG alone. Throws WriteError.
  GreyPictureOutput(const std::string& name, int width, int height,
                    RowOrder order = RowOrder::kBottomUp);
  ~GreyPictureOutput();

  // The next row: `width` grey levels.
  void writeRow(std::span<const std::uint8_t> levels);
  // Completes the picture: a file is written out and synced but not yet in place; standard output
  // receives the whole PNG. Throws WriteError, or StandardOutputError.
  void finish();
  // Puts a finished file in place; nothing to do for standard output. Throws WriteError.
  void publish();

 private:
  class StandardOutput;
  class MemoryOutput;

  int width_;
  int height_;
  int rowsLeft_;
  OutputFormat format_;
  RowOrder order_;
  std::optional<OutputFile> file_;
  std::optional<Bmp24Writer> bmp_;
  std::vector<std::uint8_t> levels_;      // a PNG's grey levels, top row first, from the bottom up
  std::unique_ptr<MemoryOutput> memory_;  // standard output's PNG, from the top down
  std::unique_ptr<PngRowWriter> png_;     // a PNG written from the top down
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
