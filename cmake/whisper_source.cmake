# Unpacks a whisper.cpp source archive and checks it by its contents: the
# files of its one folder must add up to the expected git tree, so that any
# packing of the release's files passes and nothing else does.
#
# Included, it defines quillet_unpack_whisper_source(). Run as a script, it
# checks one archive:
#   cmake -DARCHIVE=<file> -DDESTINATION=<folder> [-DTREE=<id>] -P whisper_source.cmake

set(QUILLET_WHISPER_TREE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/git_tree_id.py)

# <archive> <empty folder> <git tree id> <python> <variable>: unpacks, checks,
# and sets <variable> to the source folder; stops the configure with the
# reason when the archive is not what was expected.
function(quillet_unpack_whisper_source archive destination tree python out)
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${destination}")
    file(GLOB top LIST_DIRECTORIES true "${destination}/*")
    list(LENGTH top count)
    if(NOT count EQUAL 1 OR NOT IS_DIRECTORY "${top}")
        message(FATAL_ERROR "${archive} is not a whisper.cpp source archive: it should hold one folder")
    endif()
    execute_process(COMMAND ${python} "${QUILLET_WHISPER_TREE_SCRIPT}" "${top}"
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT found STREQUAL tree)
        message(FATAL_ERROR "${archive} is not the pinned whisper.cpp release: its files add up to git tree "
                            "'${found}', where the release's is ${tree}")
    endif()
    set(${out} "${top}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT TREE)
        include(${CMAKE_CURRENT_LIST_DIR}/whisper_version.cmake)
        set(TREE ${QUILLET_WHISPER_TREE})
    endif()
    find_program(PYTHON NAMES python3 REQUIRED)
    file(REMOVE_RECURSE "${DESTINATION}")
    quillet_unpack_whisper_source("${ARCHIVE}" "${DESTINATION}" "${TREE}" "${PYTHON}" folder)
    message(STATUS "whisper.cpp source checked: ${folder}")
endif()
