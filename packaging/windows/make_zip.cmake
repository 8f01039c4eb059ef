# Makes OUTPUT/FOLDER.zip, which unpacks to one folder FOLDER holding the
# program (stripped), README.txt, the guide, LICENSE.txt and the sample:
#   cmake -DPROGRAM=<exe> -DSTRIP=<strip> -DDOCS=<folder> -DSAMPLE=<wad>
#         -DFOLDER=<name> -DOUTPUT=<folder> -P make_zip.cmake
# The same sources give the same bytes: the members come in a fixed order,
# dated SOURCE_DATE_EPOCH (from the environment; the current time without
# it), with fixed modes and none of the extra fields that hold times of
# access or the owner.

find_program(ZIP zip)
if(NOT ZIP)
    message(FATAL_ERROR "make zip needs Info-ZIP's zip: apt-get install zip")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    string(TIMESTAMP epoch "%s" UTC)
endif()

# Runs a command in the staging folder; any failure ends the script.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}: ${status}")
    endif()
endfunction()

set(stage "${OUTPUT}/zip-stage")
set(folder "${stage}/${FOLDER}")
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${OUTPUT}/${FOLDER}.zip")
file(MAKE_DIRECTORY "${folder}")

run("${STRIP}" -o "${folder}/lumpjack.exe" "${PROGRAM}")
foreach(document README.txt lumpjack.txt LICENSE.txt)
    configure_file("${DOCS}/${document}" "${folder}/${document}" COPYONLY)
endforeach()
configure_file("${SAMPLE}" "${folder}/sample.wad" COPYONLY)

set(members "${FOLDER}/" "${FOLDER}/lumpjack.exe" "${FOLDER}/README.txt" "${FOLDER}/lumpjack.txt"
            "${FOLDER}/LICENSE.txt" "${FOLDER}/sample.wad")
run(chmod 0755 "${folder}" "${folder}/lumpjack.exe")
run(chmod 0644 "${folder}/README.txt" "${folder}/lumpjack.txt" "${folder}/LICENSE.txt" "${folder}/sample.wad")
run(touch -d "@${epoch}" ${members})
# A zip holds local times: they are UTC's here, whatever the time zone.
run("${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -X -9 -q "${OUTPUT}/${FOLDER}.zip" ${members})
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${OUTPUT}/${FOLDER}.zip")
