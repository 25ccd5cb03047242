// The numpy/scipy/Pillow model of the coders (tests/tools/coding_oracle.py), asked from the tests
// that hold the coding engine against it. Files go over in a folder of the caller's.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zonal::test {

struct CodingOracleRun {
  bool ok = false;
  std::vector<std::string> lines;  // its standard output
};

// Runs the oracle with `arguments` (each quoted for the shell).
inline CodingOracleRun RunCodingOracle(const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" ZONAL_CODING_ORACLE "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  CodingOracleRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  run.ok = ::pclose(pipe) == 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    run.lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return run;
}

}  // namespace zonal::test
