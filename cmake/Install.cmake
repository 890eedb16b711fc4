# Install rules: the two programs in bin; their desktop entry, icon (SVG and PNG sizes), MIME type,
# AppStream metainfo, manual pages, bash, zsh and fish completion and the Debian documentation
# files in share.
# Generated files are made under <build>/data by the target tolvane_data, part of every build.
include(GNUInstallDirs)

set(TOLVANE_DATA_SOURCE_DIR ${CMAKE_SOURCE_DIR}/data)
set(TOLVANE_DATA_BUILD_DIR ${CMAKE_BINARY_DIR}/data)
set(TOLVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane)

# The release date of the manual pages, the metainfo and the Debian changelog: that of the last
# commit, so the same tree always gives the same files.
execute_process(COMMAND git log -1 --format=%cs
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE TOLVANE_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git log -1 --format=%cD
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE TOLVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TOLVANE_RELEASE_DATE OR NOT TOLVANE_RELEASE_DATE_RFC2822)
    string(TIMESTAMP TOLVANE_RELEASE_DATE "%Y-%m-%d" UTC)
    string(TIMESTAMP TOLVANE_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
string(SUBSTRING ${TOLVANE_RELEASE_DATE} 0 4 TOLVANE_RELEASE_YEAR)

find_program(TOLVANE_GZIP gzip REQUIRED)
find_program(TOLVANE_BASH bash REQUIRED)
find_program(TOLVANE_RSVG_CONVERT rsvg-convert)
set(TOLVANE_GENERATED_DATA "")

# INPUT.gz beside INPUT, by gzip -9n (no name, no time stamp: the same input gives the same bytes).
function(tolvane_gzip input)
    set(output ${input}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${TOLVANE_GZIP} -9nkf ${input}
        DEPENDS ${input} VERBATIM)
    set(TOLVANE_GENERATED_DATA ${TOLVANE_GENERATED_DATA} ${output} PARENT_SCOPE)
endfunction()

install(TARGETS tolvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOLVANE_CATALOGUE} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)

# Manual pages. tolvane-cli's is written from its template and the program's own --help texts
# (data/man/make-cli-manpage.sh); the FILES section of both pages comes from data/man/files.roff,
# the JSON OUTPUT section of tolvane-cli's from data/man/json.roff.
file(READ ${TOLVANE_DATA_SOURCE_DIR}/man/files.roff TOLVANE_MAN_FILES)
string(STRIP "${TOLVANE_MAN_FILES}" TOLVANE_MAN_FILES)
file(READ ${TOLVANE_DATA_SOURCE_DIR}/man/json.roff TOLVANE_MAN_JSON)
string(STRIP "${TOLVANE_MAN_JSON}" TOLVANE_MAN_JSON)
configure_file(${TOLVANE_DATA_SOURCE_DIR}/man/tolvane-cli.1.in ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1.in @ONLY)
add_custom_command(OUTPUT ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1
    COMMAND ${TOLVANE_BASH} ${TOLVANE_DATA_SOURCE_DIR}/man/make-cli-manpage.sh
            ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1.in $<TARGET_FILE:tolvane-cli>
            ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1
    DEPENDS tolvane-cli ${TOLVANE_DATA_SOURCE_DIR}/man/make-cli-manpage.sh
            ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1.in
    VERBATIM)
tolvane_gzip(${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1)
install(FILES ${TOLVANE_DATA_BUILD_DIR}/man/tolvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${TOLVANE_DATA_SOURCE_DIR}/completion/tolvane-cli
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${TOLVANE_DATA_SOURCE_DIR}/completion/_tolvane-cli
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
install(FILES ${TOLVANE_DATA_SOURCE_DIR}/completion/tolvane-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

if(TARGET tolvane)
    install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    configure_file(${TOLVANE_DATA_SOURCE_DIR}/man/tolvane.1.in ${TOLVANE_DATA_BUILD_DIR}/man/tolvane.1 @ONLY)
    tolvane_gzip(${TOLVANE_DATA_BUILD_DIR}/man/tolvane.1)
    install(FILES ${TOLVANE_DATA_BUILD_DIR}/man/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    install(FILES ${TOLVANE_DATA_SOURCE_DIR}/tolvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES ${TOLVANE_DATA_SOURCE_DIR}/mime/tolvane.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
    configure_file(${TOLVANE_DATA_SOURCE_DIR}/tolvane.metainfo.xml.in
                   ${TOLVANE_DATA_BUILD_DIR}/tolvane.metainfo.xml @ONLY)
    install(FILES ${TOLVANE_DATA_BUILD_DIR}/tolvane.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

    set(icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
    install(FILES ${TOLVANE_DATA_SOURCE_DIR}/icons/tolvane.svg DESTINATION ${icons}/scalable/apps)
    if(TOLVANE_RSVG_CONVERT)
        foreach(size 16 22 24 32 48 64 128 256)
            set(png ${TOLVANE_DATA_BUILD_DIR}/icons/${size}x${size}/tolvane.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVANE_DATA_BUILD_DIR}/icons/${size}x${size}
                COMMAND ${TOLVANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                        ${TOLVANE_DATA_SOURCE_DIR}/icons/tolvane.svg
                DEPENDS ${TOLVANE_DATA_SOURCE_DIR}/icons/tolvane.svg VERBATIM)
            list(APPEND TOLVANE_GENERATED_DATA ${png})
            install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
        endforeach()
    else()
        message(WARNING "rsvg-convert (Debian librsvg2-bin) not found: only the SVG icon is installed")
    endif()
endif()

# Debian's documentation files: the copyright file and the changelog.
configure_file(${TOLVANE_DATA_SOURCE_DIR}/debian/copyright.in ${TOLVANE_DATA_BUILD_DIR}/debian/copyright @ONLY)
configure_file(${TOLVANE_DATA_SOURCE_DIR}/debian/changelog.in ${TOLVANE_DATA_BUILD_DIR}/debian/changelog @ONLY)
tolvane_gzip(${TOLVANE_DATA_BUILD_DIR}/debian/changelog)
install(FILES ${TOLVANE_DATA_BUILD_DIR}/debian/copyright ${TOLVANE_DATA_BUILD_DIR}/debian/changelog.gz
        DESTINATION ${TOLVANE_DOC_DIR})

add_custom_target(tolvane_data ALL DEPENDS ${TOLVANE_GENERATED_DATA})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
