# What the Windows build installs and ships: a zip that unpacks to one
# folder, lumpjack-<version>-win64, holding the program, the guide, the
# README and the licence. Included from CMakeLists.txt.

# The guide with "\r\n" line ends, so that every Windows editor shows its
# lines; made again whenever lumpjack.txt changes.
file(READ ${PROJECT_SOURCE_DIR}/lumpjack.txt guide)
string(REPLACE "\r\n" "\n" guide "${guide}")
string(REPLACE "\n" "\r\n" guide "${guide}")
file(WRITE ${PROJECT_BINARY_DIR}/lumpjack.txt "${guide}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lumpjack.txt)

install(TARGETS lumpjack RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/lumpjack.txt README.md LICENSE DESTINATION .)

# make package: lumpjack-<version>-win64.zip.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lumpjack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The LumpJack developers")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME lumpjack-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
