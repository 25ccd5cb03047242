#include "page_state.h"

#include <algorithm>

#include "picture/color.h"

namespace zonal::page {

Page& ThePage() {
  static Page page;
  return page;
}

std::string BoxText(std::string message) {
  if (!message.empty() && message.front() >= 'a' && message.front() <= 'z') {
    message.front() = static_cast<char>(message.front() - 'a' + 'A');
  }
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::uintptr_t ViewPixels(const zonal::Picture& picture) {
  std::vector<std::uint8_t>& view = ThePage().view;
  view.assign(std::size_t{kView} * kView * 4, 0);
  const int width = std::min(picture.width(), kView);
  const int height = std::min(picture.height(), kView);
  for (int y = 0; y < height; ++y) {
    const zonal::TColor* row = picture.row(y);
    std::uint8_t* out = view.data() + std::size_t{4} * kView * y;
    for (int x = 0; x < width; ++x, out += 4) {
      out[0] = zonal::RedOf(row[x]);
      out[1] = zonal::GreenOf(row[x]);
      out[2] = zonal::BlueOf(row[x]);
      out[3] = 255;
    }
  }
  return reinterpret_cast<std::uintptr_t>(view.data());
}

}  // namespace zonal::page
