// The numpy/scipy model of the block methods (tests/tools/methods_oracle.py), asked from the tests
// that hold the core against it. Files go over in a folder of the caller's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zonal::test {

// Runs the oracle with `arguments` (each quoted for the shell) and gives its standard output's
// lines; `ok` is false when it could not be run or failed.
struct OracleRun {
  bool ok = false;
  std::vector<std::string> lines;
};

inline OracleRun RunMethodsOracle(const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" ZONAL_METHODS_ORACLE "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  OracleRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    run.lines.push_back(text);
  }
  run.ok = ::pclose(pipe) == 0;
  return run;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file of little-endian float64 values (the oracle's, on this little-endian machine).
inline std::vector<double> ReadDoubles(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  std::vector<double> values(bytes.size() / sizeof(double));
  std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(double),
            reinterpret_cast<std::uint8_t*>(values.data()));
  return values;
}

inline void WriteDoubles(const std::filesystem::path& path, const std::vector<double>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(double)));
}

}  // namespace zonal::test
