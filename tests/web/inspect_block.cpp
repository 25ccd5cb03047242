// Prints what the block inspector copies for one block of a picture: BlockInspectionText of
// InspectBlock(FILE, X0, Y0, N), or with a transform and a rule (and K = N for a rule other than
// the zone) MethodBlockInspectionText, or with a coder (jpeg at Q = N, allocation at B = N) the
// CodedBlockText of the picture's 400 × 400 area, as the desktop's inspector copies it; with a
// transform and "mask HEX" the block under that mask (InspectMaskBlock). --luma first reads the
// picture's luma, as zonal-cli --channel luma does; --block n (after it) takes the block of n × n
// at (X0, Y0) apart by the transform and rule (SizedBlockInspectionText). The page's tests hold
// the page's text against it.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "coding/area.h"
#include "coding/block_coding.h"
#include "coding/coders.h"
#include "filter/block_inspection.h"
#include "io/load.h"
#include "methods/methods.h"

int main(int argc, char** argv) {
  const bool luma = argc > 1 && std::strcmp(argv[1], "--luma") == 0;
  if (luma) {
    --argc;
    ++argv;
  }
  int block = 8;
  if (argc > 2 && std::strcmp(argv[1], "--block") == 0) {
    block = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5 || argc > 8) {
    std::fprintf(stderr,
                 "usage: zonal-inspect-block [--luma] [--block n] FILE X0 Y0 N|K|Q|B "
                 "[TRANSFORM RULE | TRANSFORM mask HEX | CODER]\n");
    return 2;
  }
  try {
    zonal::Picture picture = zonal::LoadPicture(argv[1]);
    if (luma) zonal::ToLuma(picture);
    const int x0 = std::stoi(argv[2]), y0 = std::stoi(argv[3]), parameter = std::stoi(argv[4]);
    if (argc == 5) {
      const zonal::BlockInspection inspection = zonal::InspectBlock(picture, x0, y0, parameter);
      std::fputs(zonal::BlockInspectionText(inspection).c_str(), stdout);
      return 0;
    }
    if (argc == 6) {
      const std::optional<zonal::Coder> coder = zonal::ParseCoder(argv[5]);
      if (!coder) {
        std::fprintf(stderr, "zonal-inspect-block: unknown coder\n");
        return 2;
      }
      const zonal::CodingAnalysis coding(zonal::ReadArea(picture, false));
      const zonal::CodedBlock coded = zonal::InspectCodedBlock(
          coding.area(), coding.coefficients(), coding.statistics(), x0, y0, *coder, parameter);
      std::fputs(zonal::CodedBlockText(coded).c_str(), stdout);
      return 0;
    }
    const std::optional<zonal::Transform> transform = zonal::ParseTransform(argv[5]);
    if (transform && argc == 8 && std::strcmp(argv[6], "mask") == 0) {
      std::uint64_t mask = 0;
      const char* end = argv[7] + std::strlen(argv[7]);
      const auto parsed = std::from_chars(argv[7], end, mask, 16);
      if (parsed.ec != std::errc() || parsed.ptr != end) {
        std::fprintf(stderr, "zonal-inspect-block: the mask is not hexadecimal\n");
        return 2;
      }
      const zonal::AreaAnalysis analysis(picture, *transform);
      std::fputs(
          zonal::MethodBlockInspectionText(zonal::InspectMaskBlock(analysis, x0, y0, mask)).c_str(),
          stdout);
      return 0;
    }
    const std::optional<zonal::Rule> rule = zonal::ParseRule(argv[6]);
    if (!transform || !rule) {
      std::fprintf(stderr, "zonal-inspect-block: unknown transform or rule\n");
      return 2;
    }
    if (block != 8) {
      const zonal::AreaAnalysis analysis(picture, *transform, false, block);
      std::fputs(zonal::SizedBlockInspectionText(
                     zonal::InspectSizedBlock(analysis, x0, y0, *rule, parameter))
                     .c_str(),
                 stdout);
      return 0;
    }
    const zonal::MethodBlockInspection inspection =
        zonal::InspectBlock(picture, x0, y0, {*transform, *rule}, parameter);
    std::fputs(zonal::MethodBlockInspectionText(inspection).c_str(), stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zonal-inspect-block: %s\n", error.what());
    return 1;
  }
  return 0;
}
