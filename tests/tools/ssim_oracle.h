// scikit-image's SSIM, asked for through tests/tools/ssim_oracle.py, for the tests that hold our
// figures against it. Pictures go over as PGM files in a folder of the caller's.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zonal::test {

// A grey picture, rows from the top.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;
  std::uint8_t at(int x, int y) const {
    return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Whether Debian's python3 with scikit-image is there to ask.
inline bool OracleAvailable() {
  return std::system("/usr/bin/python3 -c 'import skimage.metrics' >/dev/null 2>&1") == 0;
}

inline void WritePgm(const std::filesystem::path& path, const GreyPicture& picture) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P5\n" << picture.width << ' ' << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(picture.levels.data()),
            static_cast<std::streamsize>(picture.levels.size()));
}

// scikit-image's mean SSIM of each pair (a, b), NaN where it has none (smaller than 11 × 11).
// Empty when the oracle could not be run.
inline std::vector<double> OracleSsim(
    const std::filesystem::path& folder,
    const std::vector<std::pair<GreyPicture, GreyPicture>>& pairs) {
  std::string command = "/usr/bin/python3 '" ZONAL_SSIM_ORACLE "'";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto a = folder / ("oracle-" + std::to_string(i) + "-a.pgm");
    const auto b = folder / ("oracle-" + std::to_string(i) + "-b.pgm");
    WritePgm(a, pairs[i].first);
    WritePgm(b, pairs[i].second);
    command += " '" + a.string() + "' '" + b.string() + "'";
  }
  std::vector<double> values;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[64];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    values.push_back(std::string(line) == "-\n" ? std::numeric_limits<double>::quiet_NaN()
                                                : std::strtod(line, nullptr));
  }
  if (::pclose(pipe) != 0 || values.size() != pairs.size()) return {};
  return values;
}

}  // namespace zonal::test
