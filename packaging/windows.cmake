# What the Windows build adds to the program and what it ships. Included
# from CMakeLists.txt. The files it is made from are in packaging/windows.

# ---- The program's resources: the version Explorer's Properties show and
# the application manifest, compiled by windres into an object of their
# own (the compiler's options are not windres's).
math(EXPR version_major "${PROJECT_VERSION_MAJOR}")
math(EXPR version_minor "${PROJECT_VERSION_MINOR}")  # 1.05 is 1.5
set(LUMPJACK_VERSION_COMMAS "${version_major},${version_minor},0,0")
set(LUMPJACK_FILE_VERSION "${version_major}.${version_minor}.0.0")
set(LUMPJACK_MANIFEST ${PROJECT_BINARY_DIR}/lumpjack.manifest)
configure_file(packaging/windows/lumpjack.manifest ${LUMPJACK_MANIFEST} @ONLY)
configure_file(packaging/windows/lumpjack.rc.in ${PROJECT_BINARY_DIR}/lumpjack.rc @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/lumpjack_rc.o
  COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${PROJECT_BINARY_DIR}/lumpjack.rc -o ${PROJECT_BINARY_DIR}/lumpjack_rc.o
  DEPENDS ${PROJECT_BINARY_DIR}/lumpjack.rc ${LUMPJACK_MANIFEST}
  COMMENT "Compiling the version resource and the manifest"
  VERBATIM)
target_sources(lumpjack PRIVATE ${PROJECT_BINARY_DIR}/lumpjack_rc.o)
# No time of linking in the program's header: the same sources give the
# same program.
target_link_options(lumpjack PRIVATE -Wl,--no-insert-timestamp)

# ---- The documents, with "\r\n" line ends: the guide (the Linux guide
# with its POSIX section replaced by Windows's), README.txt, LICENSE.txt.
set(windows_docs ${PROJECT_BINARY_DIR}/windows)
add_custom_command(OUTPUT ${windows_docs}/lumpjack.txt ${windows_docs}/README.txt ${windows_docs}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUTPUT=${windows_docs} -DVERSION=${PROJECT_VERSION}
    -P ${PROJECT_SOURCE_DIR}/packaging/windows/make_docs.cmake
  DEPENDS lumpjack.txt LICENSE packaging/windows/README.txt packaging/windows/guide-windows.txt
    packaging/windows/make_docs.cmake
  COMMENT "Making the Windows guide, README.txt and LICENSE.txt"
  VERBATIM)
add_custom_target(windows_docs ALL
  DEPENDS ${windows_docs}/lumpjack.txt ${windows_docs}/README.txt ${windows_docs}/LICENSE.txt)

install(TARGETS lumpjack RUNTIME DESTINATION .)
install(FILES ${windows_docs}/README.txt ${windows_docs}/lumpjack.txt ${windows_docs}/LICENSE.txt
  ${CMAKE_BINARY_DIR}/sample.wad DESTINATION .)

# ---- make zip: lumpjack-<version>-win64.zip, which unpacks to one folder
# of that name, the same bytes from the same sources.
add_custom_target(zip
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:lumpjack> -DSTRIP=${CMAKE_STRIP} -DDOCS=${windows_docs}
    -DSAMPLE=${CMAKE_BINARY_DIR}/sample.wad -DFOLDER=lumpjack-${PROJECT_VERSION}-win64 -DOUTPUT=${PROJECT_BINARY_DIR}
    -P ${PROJECT_SOURCE_DIR}/packaging/windows/make_zip.cmake
  VERBATIM)
add_dependencies(zip lumpjack sample windows_docs)
