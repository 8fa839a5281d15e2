# whisper.cpp, with its bundled ggml, for the bridge and the tests.
#
# Debian 12 and 13 do not carry it, and binaries from another release would
# pull that release's C library into the user's system. So it is built here,
# from the source of one pinned release, while configuring: once per set of
# inputs, into a folder that every build folder naming the same
# QUILLET_DEPS_DIR shares. A rebuild of Quillet, or a new build folder, reuses
# it.
#
# Defines the imported target `whisper` (whisper.cpp and ggml, headers and
# libraries), QUILLET_WHISPER_LIBRARY_FILES, the libraries that a package or an
# installation carries beside the bridge, and QUILLET_WHISPER_ARCHIVE, the
# source archive (a download is kept beside the builds).

include(${CMAKE_CURRENT_LIST_DIR}/whisper_version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/whisper_source.cmake)

set(QUILLET_WHISPER_SOURCE "$ENV{QUILLET_WHISPER_SOURCE}" CACHE FILEPATH
    "A local copy of whisper.cpp's v${QUILLET_WHISPER_VERSION} source archive; downloaded from ${QUILLET_WHISPER_URL} when empty")
set(QUILLET_DEPS_DIR "${CMAKE_BINARY_DIR}/deps" CACHE PATH
    "Where whisper.cpp is built; build folders naming the same folder share one build")
if(QUILLET_WHISPER_SOURCE)
    set(QUILLET_WHISPER_ARCHIVE "${QUILLET_WHISPER_SOURCE}")
else()
    set(QUILLET_WHISPER_ARCHIVE "${QUILLET_DEPS_DIR}/whisper.cpp-${QUILLET_WHISPER_VERSION}.tar.gz")
endif()
option(QUILLET_SYSTEM_WHISPER
    "Use the system's whisper.cpp (find_package(whisper)) instead of building the pinned release" OFF)

if(QUILLET_SYSTEM_WHISPER)
    find_package(whisper 1.8 CONFIG REQUIRED)
    set(QUILLET_WHISPER_LIBRARY_FILES "")
    message(STATUS "whisper.cpp: the system's, ${whisper_VERSION}")
    return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(ProcessorCount)

# Built for machines other than this one: no -march=native; ggml picks the
# best of its CPU variants when it starts.
set(_whisper_options
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DWHISPER_BUILD_IS_DEV=OFF
    -DWHISPER_BUILD_EXAMPLES=OFF
    -DWHISPER_BUILD_TESTS=OFF
    -DWHISPER_BUILD_SERVER=OFF
    -DWHISPER_CURL=OFF
    -DWHISPER_SDL2=OFF
    -DGGML_NATIVE=OFF
    -DGGML_BACKEND_DL=ON
    -DGGML_CPU_ALL_VARIANTS=ON
    -DGGML_CCACHE=OFF
    # One folder: the libraries and the CPU back-ends find each other there.
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_INSTALL_BINDIR=lib
    "-DCMAKE_INSTALL_RPATH=\$ORIGIN"
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})

# The folder's name changes with anything that changes the build.
string(SHA256 _whisper_key
    "2;${QUILLET_WHISPER_TREE};${_whisper_options};${CMAKE_CXX_COMPILER_ID};${CMAKE_CXX_COMPILER_VERSION};${CMAKE_SYSTEM_PROCESSOR}")
string(SUBSTRING "${_whisper_key}" 0 12 _whisper_key)
set(_whisper_prefix "${QUILLET_DEPS_DIR}/whisper.cpp-${QUILLET_WHISPER_VERSION}-${_whisper_key}")
set(_whisper_done "${_whisper_prefix}/.built")

# One step of the build, its output in <work>/<step>.log.
function(_quillet_whisper_step step)
    execute_process(COMMAND ${ARGN} OUTPUT_FILE "${work}/${step}.log" ERROR_FILE "${work}/${step}.log"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "whisper.cpp ${QUILLET_WHISPER_VERSION}: the ${step} step failed; see ${work}/${step}.log")
    endif()
endfunction()

# Fetches the archive, checks its files, builds and installs into the prefix.
function(_quillet_build_whisper)
    set(work "${_whisper_prefix}.work")
    file(REMOVE_RECURSE "${work}" "${_whisper_prefix}")
    file(MAKE_DIRECTORY "${work}")
    set(downloaded "")

    if(QUILLET_WHISPER_SOURCE)
        if(NOT EXISTS "${QUILLET_WHISPER_SOURCE}")
            message(FATAL_ERROR "QUILLET_WHISPER_SOURCE names ${QUILLET_WHISPER_SOURCE}, which does not exist")
        endif()
        message(STATUS "whisper.cpp: source from ${QUILLET_WHISPER_ARCHIVE}")
    elseif(NOT EXISTS "${QUILLET_WHISPER_ARCHIVE}")
        message(STATUS "whisper.cpp: downloading ${QUILLET_WHISPER_URL}")
        file(DOWNLOAD "${QUILLET_WHISPER_URL}" "${work}/download.tar.gz" TLS_VERIFY ON STATUS status)
        list(GET status 0 code)
        if(NOT code EQUAL 0)
            list(GET status 1 reason)
            message(FATAL_ERROR "Cannot download whisper.cpp ${QUILLET_WHISPER_VERSION} from ${QUILLET_WHISPER_URL}: "
                                "${reason}. Without internet, point QUILLET_WHISPER_SOURCE at a copy of that archive.")
        endif()
        # Kept only once its contents are checked below.
        set(downloaded "${work}/download.tar.gz")
    endif()
    if(downloaded)
        set(archive "${downloaded}")
    else()
        set(archive "${QUILLET_WHISPER_ARCHIVE}")
    endif()
    quillet_unpack_whisper_source("${archive}" "${work}/extracted" "${QUILLET_WHISPER_TREE}" "${Python3_EXECUTABLE}" top)
    message(STATUS "whisper.cpp: source checked (git tree ${QUILLET_WHISPER_TREE})")
    if(downloaded)
        file(RENAME "${downloaded}" "${QUILLET_WHISPER_ARCHIVE}")
    endif()

    ProcessorCount(jobs)
    if(jobs EQUAL 0)
        set(jobs 2)
    endif()
    message(STATUS "whisper.cpp: building ${QUILLET_WHISPER_VERSION} once into ${_whisper_prefix} "
                   "(a few minutes, with ${jobs} jobs)")
    # Compiled through the project's ccache when there is one. The launcher
    # changes no result, so it is no part of the folder's name; it is a list,
    # so it goes in through an initial cache file.
    file(WRITE "${work}/launcher.cmake"
         "set(CMAKE_C_COMPILER_LAUNCHER [==[${QUILLET_COMPILER_LAUNCHER}]==] CACHE STRING \"\")\n"
         "set(CMAKE_CXX_COMPILER_LAUNCHER [==[${QUILLET_COMPILER_LAUNCHER}]==] CACHE STRING \"\")\n")
    _quillet_whisper_step(configure ${CMAKE_COMMAND} -C "${work}/launcher.cmake" -S "${top}" -B "${work}/build"
                          -G "${CMAKE_GENERATOR}" ${_whisper_options} "-DCMAKE_INSTALL_PREFIX=${_whisper_prefix}")
    _quillet_whisper_step(build ${CMAKE_COMMAND} --build "${work}/build" --parallel ${jobs})
    _quillet_whisper_step(install ${CMAKE_COMMAND} --install "${work}/build")
    file(TOUCH "${_whisper_done}")
    file(REMOVE_RECURSE "${work}")
endfunction()

if(NOT EXISTS "${_whisper_done}")
    # Two build folders configuring at once build it once.
    file(MAKE_DIRECTORY "${QUILLET_DEPS_DIR}")
    file(LOCK "${QUILLET_DEPS_DIR}/whisper.lock" GUARD PROCESS TIMEOUT 3600)
    if(NOT EXISTS "${_whisper_done}")
        _quillet_build_whisper()
    endif()
    file(LOCK "${QUILLET_DEPS_DIR}/whisper.lock" RELEASE)
endif()
message(STATUS "whisper.cpp: ${QUILLET_WHISPER_VERSION} built from source, in ${_whisper_prefix}")

set(_whisper_lib "${_whisper_prefix}/lib")
add_library(whisper_ggml_base SHARED IMPORTED GLOBAL)
set_target_properties(whisper_ggml_base PROPERTIES
    IMPORTED_LOCATION "${_whisper_lib}/libggml-base.so.0"
    IMPORTED_SONAME libggml-base.so.0)
add_library(whisper_ggml SHARED IMPORTED GLOBAL)
set_target_properties(whisper_ggml PROPERTIES
    IMPORTED_LOCATION "${_whisper_lib}/libggml.so.0"
    IMPORTED_SONAME libggml.so.0
    INTERFACE_LINK_LIBRARIES whisper_ggml_base)
add_library(whisper SHARED IMPORTED GLOBAL)
set_target_properties(whisper PROPERTIES
    IMPORTED_LOCATION "${_whisper_lib}/libwhisper.so.1"
    IMPORTED_SONAME libwhisper.so.1
    INTERFACE_INCLUDE_DIRECTORIES "${_whisper_prefix}/include"
    INTERFACE_LINK_LIBRARIES whisper_ggml)

file(GLOB QUILLET_WHISPER_LIBRARY_FILES LIST_DIRECTORIES false
    "${_whisper_lib}/libwhisper.so.*" "${_whisper_lib}/libggml.so.*" "${_whisper_lib}/libggml-base.so.*"
    "${_whisper_lib}/libggml-cpu-*.so")
