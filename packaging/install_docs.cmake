# Installs the man page and the changelog, gzipped with gzip -9n (no file
# name, no time stamp), so that the same sources give the same bytes, and
# the README of the installed program.
#
# The man page and the README are made here, when installing, and not
# when configuring: they name installed files, and the prefix they go
# under is only known now (cmake --install --prefix and CPack choose their
# own). The README is not the source tree's, which speaks of building it. CMakeLists.txt sets
# lumpjack_source, lumpjack_work, lumpjack_version, and lumpjack_docdir and
# lumpjack_mandir as GNUInstallDirs gives them, before this runs.

foreach(dir docdir mandir)
  if(IS_ABSOLUTE "${lumpjack_${dir}}")
    set(full_${dir} "${lumpjack_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${lumpjack_${dir}}")
  endif()
endforeach()

# A work folder for each destination, so that installs side by side, as the
# tests make them, do not share files.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(work "${lumpjack_work}/${destination}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

set(PROJECT_VERSION "${lumpjack_version}")
set(CMAKE_INSTALL_FULL_DOCDIR "${full_docdir}")
configure_file("${lumpjack_source}/lumpjack.1.in" "${work}/lumpjack.1" @ONLY)
configure_file("${lumpjack_source}/packaging/changelog" "${work}/changelog" COPYONLY)
configure_file("${lumpjack_source}/packaging/README.md.in" "${work}/README.md" @ONLY)
execute_process(COMMAND gzip -9n lumpjack.1 changelog WORKING_DIRECTORY "${work}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the man page and the changelog failed: ${status}")
endif()

file(INSTALL "${work}/lumpjack.1.gz" DESTINATION "${full_mandir}/man1")
file(INSTALL "${work}/changelog.gz" DESTINATION "${full_docdir}")
file(INSTALL "${work}/README.md" DESTINATION "${full_docdir}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
