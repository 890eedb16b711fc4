# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by `cpack -G DEB` in the build folder (scripts/package.sh):
# tolvane_VERSION_ARCH.deb with the project's version, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halvorn)
set(CPACK_PACKAGE_CONTACT "Halvorn <${TOLVANE_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MPEG-1 program stream header editor for Video-CDs")
# Lines of at most 79 characters: the control file indents each by one blank.
set(CPACK_PACKAGE_DESCRIPTION
"Tolvane is a desktop tool, with a Japanese user interface, for people who
author or archive Video-CDs. It opens an MPEG-1 program stream or a Video-CD
DAT file and shows the stream's parameters exactly as its headers state them:
frame size, aspect ratio, VBV buffer, frame rate and bit rates, the audio
header, pack sizes, mux rate, the Video-CD padding packs, the exact frame
count and play time, and the encoder's comment. The values can be changed and
written back in place, with a recovery file to undo the change.

It also rewrites many files in a batch, adds a missing audio padding pack,
judges Video-CD compliance rule by rule, writes a GOP report and computes bit
rate, size and play time for CD and DVD media. The command-line companion
tolvane-cli offers the same operations for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOLVANE_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binaries link (Qt 6, the C++ run time) by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# libmpv is loaded at run time (dlopen), so dpkg-shlibdeps cannot see it in the binaries. Its
# dependency is the one that the shlibs file of the package shipping the library we build against
# gives, as dpkg-shlibdeps would have written it for a linked library.
set(TOLVANE_MPV_DEPENDENCY "")
find_program(TOLVANE_DPKG_QUERY dpkg-query)
if(TOLVANE_DPKG_QUERY AND MPV_LINK_LIBRARIES)
    list(GET MPV_LINK_LIBRARIES 0 mpv_library)
    file(REAL_PATH ${mpv_library} mpv_library)
    execute_process(COMMAND ${TOLVANE_DPKG_QUERY} --search ${mpv_library}
                    OUTPUT_VARIABLE mpv_owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE ":.*" "" mpv_package "${mpv_owner}")  # "libmpv2:amd64: /usr/lib/…"
    if(mpv_package)
        execute_process(COMMAND ${TOLVANE_DPKG_QUERY} --control-show ${mpv_package} shlibs
                        OUTPUT_VARIABLE mpv_shlibs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        # "libmpv 2 libmpv2 (>= 0.35.1)": library name, major version, then the dependency.
        if(mpv_shlibs MATCHES "^[^ \n]+ [^ \n]+ ([^\n]+)")
            set(TOLVANE_MPV_DEPENDENCY "${CMAKE_MATCH_1}")
        endif()
    endif()
endif()
if(NOT TOLVANE_MPV_DEPENDENCY)
    message(WARNING "The package that ships libmpv was not found: the .deb will lack its libmpv dependency")
endif()
# Japanese captions need the IPA Gothic fonts, Qt's own buttons and file dialog its Japanese
# catalogue; the bit-rate window draws with QCustomPlot's Qt 6 build; links open through xdg-open.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${TOLVANE_MPV_DEPENDENCY} fonts-ipafont-gothic
    qt6-translations-l10n libqcustomplot2.1-qt6)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
