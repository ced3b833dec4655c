# README.txt of the Windows packages: README.txt.in with the project's version and the formats
# of formats.json, with Windows' line ends.
#
#   cmake -DTEMPLATE=README.txt.in -DOUTPUT=README.txt -DLISTING=formats.json
#         -DPROJECT_VERSION=1.0.0 -P MakeReadme.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/TekoraFormatsText.cmake")
tekora_formats_text("${LISTING}" "  ")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY NEWLINE_STYLE CRLF)
