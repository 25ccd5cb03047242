// Prints what the block inspector copies for one block of a picture: BlockInspectionText of
// InspectBlock(FILE, X0, Y0, N). The page's tests hold the page's text against it.
#include <cstdio>
#include <exception>
#include <string>

#include "block_inspection.h"
#include "load.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zonal-inspect-block FILE X0 Y0 N\n");
    return 2;
  }
  try {
    const zonal::Picture picture = zonal::LoadPicture(argv[1]);
    const zonal::BlockInspection inspection =
        zonal::InspectBlock(picture, std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
    std::fputs(zonal::BlockInspectionText(inspection).c_str(), stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zonal-inspect-block: %s\n", error.what());
    return 1;
  }
  return 0;
}
