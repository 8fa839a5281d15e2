# Writes build_info.h: the project version and, in a git checkout, the commit
# it was built from ("-dirty" with local changes). Run at every build; the
# file is rewritten only when its text changes, so nothing rebuilds needlessly.
# Expects VERSION, SOURCE_DIR and OUTPUT; COMMIT, when given, is taken as it is.
set(commit "${COMMIT}")
find_program(GIT_EXECUTABLE git)
if(NOT commit AND GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
        set(commit "")
    else()
        execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
            OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(changes)
            string(APPEND commit "-dirty")
        endif()
    endif()
endif()
set(text "// Generated at build time by build_info.cmake.\n#pragma once\n#define QUILLET_BUILD_VERSION \"${VERSION}\"\n#define QUILLET_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
