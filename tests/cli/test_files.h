// A fresh folder per test, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace zonal::test {

class ScratchFolder : public TempFolderTest {
 protected:
  // `name` in the test's own folder. Never a name relative to wherever the test runs (the source
  // tree, say): should the folder be missing, the test fails here before writing anything.
  std::string Path(const std::string& name) const {
    if (!dir_.is_absolute()) throw std::logic_error("the test has no folder of its own");
    return (dir_ / name).string();
  }

  // Every entry of the folder whose name starts with "." (where temporary files would be).
  std::vector<std::string> HiddenEntries() const {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with('.')) hidden.push_back(name);
    }
    return hidden;
  }
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zonal::test
