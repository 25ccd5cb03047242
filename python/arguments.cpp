// The keywords as zonal-cli's option words, checked by zonal-cli's own parser.
#include <cstdint>
#include <span>

#include "bindings.h"

namespace zonal::python {

Command& Command::add(std::string word) {
  words_.push_back(std::move(word));
  return *this;
}

Command& Command::add(std::string option, std::string value) {
  words_.push_back(std::move(option));
  words_.push_back(std::move(value));
  return *this;
}

Command& Command::flag(const char* option, bool on) {
  if (on) words_.emplace_back(option);
  return *this;
}

Command& Command::number(const char* option, const std::optional<py::int_>& value) {
  if (value) add(option, IntText(*value));
  return *this;
}

Command& Command::mask(const std::optional<std::variant<py::int_, std::string>>& value) {
  if (!value) return *this;
  std::string hex;
  if (const auto* text = std::get_if<std::string>(&*value)) {
    hex = *text;
  } else {
    // An int as the 16 digits zonal-cli takes; one that doesn't fit in 64 bits keeps its own
    // text, which the parser refuses.
    const py::int_& number = std::get<py::int_>(*value);
    hex = TextOf(py::module_::import("builtins").attr("format")(number, "016x"));
  }
  add("--mask", hex);
  return *this;
}

cli::Options Command::parse() const {
  std::vector<const char*> args;
  args.reserve(words_.size() + 1);
  for (const std::string& word : words_) args.push_back(word.c_str());
  args.push_back("-");  // INPUT: the array
  try {
    return cli::ParseArguments(std::span<const char* const>(args.data(), args.size()));
  } catch (const cli::UsageError& e) {
    throw py::value_error(e.what());
  }
}

}  // namespace zonal::python
