# README.txt of the Windows packages: README.txt.in with the project's version and the formats
# of formats.json, with Windows' line ends throughout (those of the formats' lines too, which
# configure_file's NEWLINE_STYLE would leave alone).
#
#   cmake -DTEMPLATE=README.txt.in -DOUTPUT=README.txt -DLISTING=formats.json
#         -DPROJECT_VERSION=<version> -P MakeReadme.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/TekoraFormatsText.cmake")
tekora_formats_text("${LISTING}" "  ")
file(READ "${TEMPLATE}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
