# libjpeg-turbo in WebAssembly, for the page's coders and JPEG files: Debian's source package of
# the version the desktop links (scripts/web fetches it into build-web/ with apt-get source and
# passes its folder as ZONAL_JPEG_SOURCE), built here with the same Emscripten as the page.
# Defines JPEG::JPEG, as find_package(JPEG) does natively, so that core/coding links it the same
# way on both.
#
# Only the static library is built, as plain C: no SIMD (libjpeg-turbo's SIMD is x86/Arm assembly
# and intrinsics), no TurboJPEG API, no Java. USE_CLZ_INTRINSIC counts a value's bits with the
# compiler's clz instead of two 64 KB lookup tables; the bits written are the same. Built for size
# (-Os): 12 KB less of the page's gzipped download; the libjpeg rate curve as fast (its time is
# mostly the core's own measuring), Colour's libjpeg curves about 4 % slower (in the worker).
include(ExternalProject)

set(ZONAL_JPEG_SOURCE "" CACHE PATH
    "Debian's libjpeg-turbo source for the page (scripts/web fetches it and sets this)")
if(NOT EXISTS "${ZONAL_JPEG_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR
          "ZONAL_JPEG_SOURCE (\"${ZONAL_JPEG_SOURCE}\") holds no libjpeg-turbo source: build the "
          "page with scripts/web, which fetches it")
endif()

# The configure step runs small test programs (libjpeg-turbo's size checks) under Node. Node 18
# and later have fetch(), which this Emscripten's loader would then use to read the .wasm file
# from disk and fail; --no-experimental-fetch makes it read the file as a Node program should.
find_program(ZONAL_NODE NAMES node nodejs REQUIRED)

# libjpeg-turbo names its build by the day it was built unless told otherwise; named by its
# source's folder instead (libjpeg-turbo-2.1.5-2), the page comes out the same on any day.
get_filename_component(jpeg_build_name "${ZONAL_JPEG_SOURCE}" NAME)

set(jpeg_build ${CMAKE_BINARY_DIR}/libjpeg-turbo)
set(jpeg_library ${jpeg_build}/libjpeg.a)
ExternalProject_Add(libjpeg_turbo_wasm
  SOURCE_DIR ${ZONAL_JPEG_SOURCE}
  BINARY_DIR ${jpeg_build}
  CMAKE_GENERATOR Ninja
  CMAKE_CACHE_ARGS
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_CROSSCOMPILING_EMULATOR:STRING=${ZONAL_NODE};--no-experimental-fetch
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DBUILD:STRING=${jpeg_build_name}
    -DCMAKE_C_FLAGS:STRING=-DUSE_CLZ_INTRINSIC
    -DCMAKE_C_FLAGS_RELEASE:STRING=-Os\ -DNDEBUG
    -DWITH_SIMD:BOOL=OFF
    -DENABLE_SHARED:BOOL=OFF
    -DENABLE_STATIC:BOOL=ON
    -DWITH_TURBOJPEG:BOOL=OFF
    -DWITH_JAVA:BOOL=OFF
    # The page writes and reads back only its own Huffman-coded baseline files (the browser
    # decodes the pictures it opens): arithmetic coding would be code never run.
    -DWITH_ARITH_ENC:BOOL=OFF
    -DWITH_ARITH_DEC:BOOL=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${jpeg_build} --target jpeg-static
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${jpeg_library}
  # The source is fetched once by scripts/web; nothing here downloads or updates it.
  DOWNLOAD_COMMAND ""
  UPDATE_COMMAND ""
  USES_TERMINAL_BUILD FALSE)

# jpeglib.h and jerror.h come from the source, jconfig.h from the build; the folder is made now
# so that the imported target's include path exists before the first build.
file(MAKE_DIRECTORY ${jpeg_build})
add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION ${jpeg_library}
  INTERFACE_INCLUDE_DIRECTORIES "${ZONAL_JPEG_SOURCE};${jpeg_build}")
add_dependencies(JPEG::JPEG libjpeg_turbo_wasm)
