# What a package carries besides the program, and the Debian package itself
# (cpack -G DEB, run by tools/package/build_deb.sh inside a clean build root).

# The man page, compressed as Debian installs man pages.
set(QUILLET_MAN_PAGE ${CMAKE_BINARY_DIR}/quillet.1.gz)
add_custom_command(OUTPUT ${QUILLET_MAN_PAGE}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/data/quillet.1 > ${QUILLET_MAN_PAGE}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/quillet.1
    VERBATIM)
add_custom_target(quillet_man_page ALL DEPENDS ${QUILLET_MAN_PAGE})
install(FILES ${QUILLET_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Software centres list the program from its AppStream metadata.
install(FILES data/io.github.quillet.Quillet.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_CONTACT "The Quillet developers <quillet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline dictation for the Linux desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Press a global hotkey in any application, speak, and press it again: the\n"
    "speech is transcribed on this computer by whisper.cpp, cleaned, corrected\n"
    "with your vocabulary and pasted where the cursor is. Quillet also\n"
    "transcribes audio files (quillet transcribe) and keeps every recording and\n"
    "transcript. No audio or text leaves the computer, apart from the one-time\n"
    "download of a speech model.\n"
    "\n"
    "whisper.cpp ${QUILLET_WHISPER_VERSION} and its ggml come inside the package.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quillet/quillet)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Libraries: from what the binaries link, with the versions Debian's own
# symbol files give.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time and so shows in no binary: Qt's plug-ins and
# QML modules, the same list the setup installs.
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/setup/deps.sh --print runtime
                OUTPUT_VARIABLE runtime_packages OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE " " ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_packages}")
# Typing and the clipboard on wlroots compositors; hotkeys and typing through
# the desktop portal on GNOME and KDE Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wl-clipboard, wtype, xdg-desktop-portal")
include(CPack)
