/*
 * Turns rows of computed figures into numpy structured arrays by writing each value straight into
 * the array's memory. A table is described by a list of names and formats; numpy works out the
 * layout, and the setters then address a cell by row and by the field's position in that list.
 * Those positions are plain numbers in the functions below, so a list and its setter calls must
 * change together. Python objects are created throughout, so the GIL must be held.
 */
#include "tables.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zonal::python {
namespace {

// NaN is unequal even to itself, so Python code has to look for it with isnan, not ==.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// One field of a table: its name and numpy's format ("U10", "<i4", "<i8", "<f8").
struct Field {
  const char* name;
  // The "<" means little-endian, and the setters copy the host's bytes unchanged, so the two agree
  // on a little-endian machine.
  const char* format;
};

// A structured array of `rows` elements with these fields, packed, and where each field sits.
class TableArray {
 public:
  TableArray(std::initializer_list<Field> fields, std::size_t rows) {
    py::list layout;
    for (const Field& field : fields) layout.append(py::make_tuple(field.name, field.format));
    const py::dtype dtype = py::module_::import("numpy").attr("dtype")(layout);
    const py::dict described = dtype.attr("fields");
    for (const Field& field : fields) {
      // numpy's fields map gives (dtype, offset) for each name, hence [1]. Offsets are kept in
      // list order: ZoneTable's are 0, 4, 8, 16 and 24, with an itemsize of 32.
      offsets_.push_back(described[field.name].cast<py::tuple>()[1].cast<std::size_t>());
    }
    itemsize_ = static_cast<std::size_t>(dtype.itemsize());
    array_ = py::array(dtype, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows)});
    base_ = static_cast<char*>(array_.mutable_data());
    // New array memory is uninitialised. Zeroing it lets text() write only the characters, since
    // numpy drops trailing zeros when it reads a "U" field.
    if (rows > 0) std::memset(base_, 0, rows * itemsize_);
  }

  // A "U" field: the text's characters as UCS-4 code points (the names are ASCII).
  void text(std::size_t row, std::size_t field, std::string_view value) {
    char* at = cell(row, field);
    // Nothing is cut off here: value must have no more characters than the field's format allows,
    // or it runs into the next field.
    for (std::size_t k = 0; k < value.size(); ++k) {
      // Going through unsigned char keeps a byte above 127 from being sign-extended.
      const std::uint32_t code = static_cast<unsigned char>(value[k]);
      std::memcpy(at + 4 * k, &code, 4);
    }
  }
  void int32(std::size_t row, std::size_t field, std::int32_t value) {
    // Copied with memcpy because packed fields may be unaligned: in the rate-distortion table the
    // 8-byte "bytes" field starts at offset 44. The setter must match the field's declared format,
    // which is not checked.
    std::memcpy(cell(row, field), &value, sizeof value);
  }
  void int64(std::size_t row, std::size_t field, std::int64_t value) {
    std::memcpy(cell(row, field), &value, sizeof value);
  }
  void real(std::size_t row, std::size_t field, double value) {
    std::memcpy(cell(row, field), &value, sizeof value);
  }

  // Another reference to the same array, not a copy of its data.
  py::array array() { return array_; }

 private:
  char* cell(std::size_t row, std::size_t field) {
    // In ZoneTable, row 2 and field 3 give 2 * 32 + 16 = byte 80.
    return base_ + row * itemsize_ + offsets_[field];
  }

  py::array array_;
  // Points into array_'s buffer, so it is valid only while that array lives.
  char* base_ = nullptr;
  std::size_t itemsize_ = 0;
  std::vector<std::size_t> offsets_;
};

}  // namespace

py::array ZoneTable(std::span<const ZoneFigures> rows) {
  TableArray table(
      {{"zone", "<i4"}, {"kept", "<i4"}, {"mse", "<f8"}, {"psnr_db", "<f8"}, {"ssim", "<f8"}},
      rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    table.int32(r, 0, rows[r].zone);
    table.int32(r, 1, rows[r].kept);
    table.real(r, 2, rows[r].mse);
    table.real(r, 3, rows[r].psnr);
    table.real(r, 4, rows[r].ssim.value_or(kNoValue));
  }
  return table.array();
}

py::array MethodTableArray(std::span<const MethodFigures> rows) {
  TableArray table({{"transform", "U4"},
                    {"select", "U8"},
                    {"zone", "<i4"},
                    {"kept", "<i4"},
                    {"mse", "<f8"},
                    {"psnr_db", "<f8"},
                    {"ssim", "<f8"},
                    {"energy", "<f8"},
                    {"position_bits", "<f8"}},
                   rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const MethodFigures& row = rows[r];
    table.text(r, 0, TransformName(row.method.transform));
    // The mask rule's name is spelled out here instead of being asked of RuleName.
    table.text(r, 1, row.method.rule == Rule::kMask ? "mask" : RuleName(row.method.rule));
    table.int32(r, 2, row.zone.value_or(-1));
    table.int32(r, 3, row.kept);
    table.real(r, 4, row.mse);
    table.real(r, 5, row.psnr);
    table.real(r, 6, row.ssim.value_or(kNoValue));
    table.real(r, 7, row.energy);
    table.real(r, 8, row.positionBits);
  }
  return table.array();
}

py::array BlockSweepArray(std::span<const BlockSweepRow> rows) {
  TableArray table({{"transform", "U4"},
                    {"block", "<i4"},
                    {"kept", "<i4"},
                    {"mse", "<f8"},
                    {"psnr_db", "<f8"},
                    {"ssim", "<f8"},
                    {"energy", "<f8"},
                    {"coding_gain_db", "<f8"}},
                   rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const BlockSweepRow& row = rows[r];
    table.text(r, 0, TransformName(row.transform));
    table.int32(r, 1, row.block);
    table.int32(r, 2, row.kept);
    // An unmeasured row still names its transform, block and kept count, but all its figures
    // become NaN.
    table.real(r, 3, row.measured ? row.mse : kNoValue);
    table.real(r, 4, row.measured ? row.psnr : kNoValue);
    table.real(r, 5, row.measured ? row.ssim.value_or(kNoValue) : kNoValue);
    table.real(r, 6, row.measured ? row.energy : kNoValue);
    table.real(r, 7, row.measured ? row.codingGain : kNoValue);
  }
  return table.array();
}

py::array RdTableArray(std::span<const RdRow> rows) {
  TableArray table({{"coder", "U10"},
                    {"parameter", "<i4"},
                    {"bytes", "<i8"},
                    {"bits_per_pixel", "<f8"},
                    {"mse", "<f8"},
                    {"psnr_db", "<f8"},
                    {"ssim", "<f8"}},
                   rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RdRow& row = rows[r];
    // "allocation" has exactly 10 characters and fills the "U10" field completely; a longer coder
    // name needs a wider format.
    table.text(r, 0, row.coder);
    table.int32(r, 1, row.parameter);
    // Without a byte count the field is -1, which no real size can be.
    table.int64(r, 2, row.bytes ? static_cast<std::int64_t>(*row.bytes) : -1);
    table.real(r, 3, row.bitsPerPixel);
    table.real(r, 4, row.mse);
    table.real(r, 5, row.psnr);
    table.real(r, 6, row.ssim.value_or(kNoValue));
  }
  return table.array();
}

}  // namespace zonal::python
