# Turns every file under ROOT into one C++ source of byte arrays (run as `cmake -P`):
#   cmake -DROOT=dir -DOUTPUT=file.cpp -DNAMESPACE=ns -DFUNCTION=name -P EmbedFiles.cmake
# The source defines `std::span<const EmbeddedFile> FUNCTION()` (rpc/embedded_file.hpp), paths
# relative to ROOT with '/' separators, in byte order so the output does not depend on the
# file system's listing order.
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT files)

set(content_type_html "text/html; charset=utf-8")
set(content_type_js "text/javascript")
set(content_type_mjs "text/javascript")
set(content_type_css "text/css")
set(content_type_svg "image/svg+xml")
set(content_type_json "application/json")
set(content_type_png "image/png")
set(content_type_ico "image/x-icon")

set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  get_filename_component(ext "${path}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  string(REPLACE "." "" ext "${ext}")
  if(DEFINED content_type_${ext})
    set(type "${content_type_${ext}}")
  else()
    set(type "application/octet-stream")
  endif()
  file(READ "${ROOT}/${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # An empty file still needs one element for a valid array.
  if(size EQUAL 0)
    set(bytes "0x00,")
  endif()
  string(APPEND arrays "constexpr unsigned char FILE_${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${path}\", \"${type}\", {FILE_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from ${ROOT} by cmake/EmbedFiles.cmake; do not edit.
#include <array>

#include \"rpc/embedded_file.hpp\"

namespace ${NAMESPACE} {
namespace {

${arrays}
const std::array<EmbeddedFile, ${index}> FILES = {{
${entries}}};

}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() { return FILES; }

}  // namespace ${NAMESPACE}
")

file(WRITE "${OUTPUT}" "${source}")
