#include "filter/block_inspection.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "filter/pass.h"
#include "filter/whole_pass.h"

namespace zonal {

bool IsPassBlock(int x0, int y0) {
  const auto origin = [](int v) { return v >= 0 && v < kPassArea && v % kBlockSize == 0; };
  return origin(x0) && origin(y0);
}

BlockInspection InspectBlock(const Picture& source, int x0, int y0, std::int32_t n) {
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  BlockInspection out;
  out.x0 = x0;
  out.y0 = y0;
  out.n = n;

  // The pass's reading: the low byte of pixel(), which is 0xFF outside the picture.
  TDctBlock block;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      out.source[x][y] = static_cast<std::uint8_t>(source.pixel(x0 + x, y0 + y) & 0xFFu);
      block[x][y] = static_cast<double>(out.source[x][y]);
    }
  }
  out.coefficients = DctCoefficients(block);

  // Both sums in the same order, so that keeping everything gives exactly 100.
  double keptEnergy = 0.0;
  double totalEnergy = 0.0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const double f = out.coefficients[u][v];
      out.kept[u][v] = u + v <= n;
      totalEnergy += f * f;
      if (out.kept[u][v]) {
        keptEnergy += f * f;
        ++out.keptCount;
      }
    }
  }
  out.energyKeptPercent = totalEnergy == 0.0 ? 100.0 : 100.0 * keptEnergy / totalEnergy;

  DctFilterBlock(block, n);
  int squares = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      out.result[x][y] = GreyLevel(block[x][y]);
      const int d = int{out.result[x][y]} - int{out.source[x][y]};
      squares += d * d;
    }
  }
  out.mse = squares / 64.0;
  out.psnr = PeakSignalToNoise(out.mse);
  return out;
}

namespace {

void Append(std::string& text, int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// std::to_chars with a precision prints what printf("%.6f") prints in the C locale, and never
// looks at the process's locale (which the window sets from the environment). Where the C++
// library has no floating-point to_chars (libc++ before 17, as the WebAssembly build uses),
// snprintf prints the same digits — both give the exact decimal value rounded half to even — and
// the locale's decimal point, whatever it is, is written as '.'.
void Append(std::string& text, double value) {
  char digits[400];  // the longest finite double in fixed notation has 309 digits before the point
#if defined(__cpp_lib_to_chars)
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
  text.append(digits, end);
#else
  const int length = std::snprintf(digits, sizeof digits, "%.6f", value);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof digits) return;
  const std::string_view point = std::localeconv()->decimal_point;
  std::string_view printed(digits, static_cast<std::size_t>(length));
  const std::size_t at = point.empty() ? std::string_view::npos : printed.rfind(point);
  if (at == std::string_view::npos) {
    text.append(printed);
  } else {
    text.append(printed.substr(0, at));
    text += '.';
    text.append(printed.substr(at + point.size()));
  }
#endif
}

// Eight lines of a block, row by row: cell(column, row) for column 0 … 7 across.
template <class Cell>
void AppendRows(std::string& text, const char* title, Cell cell) {
  text += title;
  text += '\n';
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (column > 0) text += '\t';
      Append(text, cell(column, row));
    }
    text += '\n';
  }
}

}  // namespace

std::string FixedDecimal(double value) {
  std::string text;
  Append(text, value);
  return text;
}

std::string BlockInspectionText(const BlockInspection& b) {
  std::string text = "block\tx0\ty0\tzone\tkept\nblock\t";
  Append(text, b.x0);
  text += '\t';
  Append(text, b.y0);
  text += '\t';
  Append(text, static_cast<int>(b.n));
  text += '\t';
  Append(text, b.keptCount);
  text += '\n';
  AppendRows(text, "source", [&](int x, int y) { return int{b.source[x][y]}; });
  AppendRows(text, "coefficients", [&](int u, int v) { return b.coefficients[u][v]; });
  AppendRows(text, "kept", [&](int u, int v) { return b.kept[u][v] ? 1 : 0; });
  AppendRows(text, "result", [&](int x, int y) { return int{b.result[x][y]}; });
  return text;
}

}  // namespace zonal
