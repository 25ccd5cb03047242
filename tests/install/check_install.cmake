# Installs the build into DEST (as DESTDIR) and checks what landed there.
file(REMOVE_RECURSE "${DEST}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST} ${CMAKE_COMMAND} --install ${BUILD_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(root "${DEST}${PREFIX}")
set(expected
  bin/zonal-cli
  share/man/man1/zonal-cli.1
  share/zonal/demo.bmp
  share/zonal/README.md)
if(PAGE)
  list(APPEND expected share/zonal/zonal.html)
endif()
if(WITH_UI)
  list(APPEND expected
    bin/zonal
    share/applications/zonal.desktop
    share/icons/hicolor/32x32/apps/zonal.png
    share/icons/hicolor/256x256/apps/zonal.png
    share/man/man1/zonal.1)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "not installed: ${PREFIX}/${f}")
  endif()
endforeach()

foreach(program zonal zonal-cli)
  if(EXISTS "${root}/bin/${program}")
    execute_process(COMMAND test -x "${root}/bin/${program}" RESULT_VARIABLE not_executable)
    if(not_executable)
      message(FATAL_ERROR "not executable: ${PREFIX}/bin/${program}")
    endif()
  endif()
endforeach()

file(SHA256 "${root}/share/zonal/demo.bmp" installed)
file(SHA256 "${SAMPLE}" bundled)
if(NOT installed STREQUAL bundled)
  message(FATAL_ERROR "installed demo.bmp differs from samples/demo.bmp")
endif()
if(PAGE)
  file(SHA256 "${root}/share/zonal/zonal.html" installed)
  file(SHA256 "${PAGE}" built)
  if(NOT installed STREQUAL built)
    message(FATAL_ERROR "installed zonal.html differs from ${PAGE}")
  endif()
endif()

if(WITH_UI)
  # Started from the menu, the window must open in the folder that holds the bundled picture.
  file(STRINGS "${root}/share/applications/zonal.desktop" path_line REGEX "^Path=")
  if(NOT path_line STREQUAL "Path=${PREFIX}/share/zonal")
    message(FATAL_ERROR "desktop entry has '${path_line}', wants 'Path=${PREFIX}/share/zonal'")
  endif()
  # A picture opened with Zonal from a file manager arrives as the window's FILE argument.
  file(STRINGS "${root}/share/applications/zonal.desktop" open_lines REGEX "^(Exec|MimeType)=")
  if(NOT open_lines STREQUAL "Exec=zonal %f;MimeType=image/bmp\;image/png\;image/jpeg\;")
    message(FATAL_ERROR "desktop entry has '${open_lines}', wants Exec=zonal %f and the MimeTypes")
  endif()
endif()

# The manual page documents every option --help lists.
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zonal-cli --help exited ${rc}")
endif()
file(READ "${root}/share/man/man1/zonal-cli.1" manual)
string(REPLACE "\\-" "-" manual "${manual}")
string(REGEX MATCHALL "--[a-z]+" options "${help}")
list(REMOVE_DUPLICATES options)
foreach(option IN LISTS options)
  string(FIND "${manual}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "zonal-cli(1) does not mention ${option}")
  endif()
endforeach()
# The Python module and its stub, importable from the installed tree; and that folder is one the
# system's python3 searches for this prefix (Debian's /usr and /usr/local).
if(PYTHON_DIR)
  foreach(f ${PYTHON_DIR}/zonal.pyi share/zonal/notebooks/zonal-coding.ipynb)
    if(NOT EXISTS "${root}/${f}")
      message(FATAL_ERROR "not installed: ${PREFIX}/${f}")
    endif()
  endforeach()
  file(GLOB module "${root}/${PYTHON_DIR}/zonal.cpython-*.so")
  if(NOT module)
    message(FATAL_ERROR "not installed: ${PREFIX}/${PYTHON_DIR}/zonal.cpython-*.so")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${root}/${PYTHON_DIR}
            ${PYTHON} -c "import zonal; print(zonal.__version__, zonal.__file__)"
    WORKING_DIRECTORY ${DEST}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^[0-9.]+ ${root}/${PYTHON_DIR}/zonal")
    message(FATAL_ERROR "the installed module does not import:\n${out}")
  endif()
  if(PREFIX STREQUAL "/usr" OR PREFIX STREQUAL "/usr/local")
    execute_process(COMMAND ${PYTHON} -c "import sys; print(chr(10).join(sys.path))"
                    OUTPUT_VARIABLE search_path)
    string(REPLACE "\n" ";" search_path "${search_path}")
    list(FIND search_path "${PREFIX}/${PYTHON_DIR}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${PYTHON} does not search ${PREFIX}/${PYTHON_DIR}")
    endif()
  endif()
endif()
message(STATUS "installed tree complete under ${PREFIX}")
