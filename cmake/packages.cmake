# The packages: a .deb and a .tar.gz on Linux, a .zip on Windows, each made by
# `cpack` in the build folder from what `cmake --install` installs.
set(CPACK_PACKAGE_NAME torvak)
set(CPACK_PACKAGE_VENDOR "the TORVAK developers")
set(CPACK_PACKAGE_CONTACT "The TORVAK developers <torvak@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The TORVAK developers <torvak@example.org>")
# Debian's synopsis: at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check lists, dupe sheets and cross-checks of amateur-radio contest logs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TORVAK reads one contest log (fixed columns, Cabrillo, ADIF or the JARL\nelectronic log) and writes per-band check lists and dupe sheets, a copy of the\nlog sorted by callsign, and the stations worked on two or more bands, and\nwarns about repeated contacts. torvak-cross checks the logs of all of a\ncontest's entrants against each other: not-in-log, busted calls, wrong\nexchanges, uniques.")
endif()
include(CPack)
