# Read by CPack once per generator: each package's file name (set in CMakeLists.txt beside this).
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TEKORA_ZIP_NAME}")
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TEKORA_INSTALLER_NAME}")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TEKORA_TGZ_NAME}")
endif()

# On Linux each package holds one of the two builds of tekora-export (CMakeLists.txt beside
# this) and the documentation, as one package.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL ${CPACK_TEKORA_TGZ_PROGRAM} documentation opencc-data)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program documentation)
  # What apt shows below the summary: what the program reads and every format it writes, from
  # the formats table (formats.json, made by the build before any package).
  include("${CPACK_TEKORA_SOURCE_DIR}/cmake/TekoraFormatsText.cmake")
  tekora_formats_text("${CPACK_TEKORA_FORMATS_LISTING}" "  ")
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tekora-export reads the draft of a JianYing (剪映) or CapCut project (draft_content.json, or "
    "draft_info.json from macOS) and writes its captions as plain text or as timed subtitles, in "
    "one of these formats:\n\n${TEKORA_FORMAT_LINES_ENGLISH}\n\n"
    "It finds the editors' draft folders by itself, lists their projects and exports them all "
    "at once (--list, --all). It never changes a draft, and cannot read the drafts that recent "
    "JianYing versions encrypt.")
endif()
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
