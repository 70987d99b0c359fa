# What `cmake --install` puts where, in two components: "cli" (zephyrcask-cli, no Qt) and "gui" (the window).
# The README's "Installed files" list names every file; tests/install checks the two agree.
include(GNUInstallDirs)

# The changelog and the AppStream metadata name the version too: a new version needs its entry in each.
file(STRINGS resources/debian/changelog zc_changelog_top LIMIT_COUNT 1)
if(NOT zc_changelog_top MATCHES "^zephyrcask \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "resources/debian/changelog starts with '${zc_changelog_top}': add an entry for ${PROJECT_VERSION}")
endif()
file(READ resources/desktop/${ZC_APP_ID}.metainfo.xml zc_metainfo)
if(NOT zc_metainfo MATCHES "<release version=\"([^\"]+)\"" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "the newest release in resources/desktop/${ZC_APP_ID}.metainfo.xml is not ${PROJECT_VERSION}")
endif()

# Documents installed compressed, as Debian policy asks: gzip -9n keeps no name or time stamp in the file.
function(zc_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9n --stdout ${source} > ${output}
        DEPENDS ${source})
    set_property(GLOBAL APPEND PROPERTY ZC_GZIPPED ${output})
endfunction()

set(zc_docs ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${zc_docs})
zc_gzip(${CMAKE_SOURCE_DIR}/resources/debian/changelog ${zc_docs}/changelog.gz)
zc_gzip(${CMAKE_SOURCE_DIR}/resources/man/zephyrcask-cli.1 ${zc_docs}/zephyrcask-cli.1.gz)

install(TARGETS zephyrcask-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${zc_docs}/zephyrcask-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES resources/completion/zephyrcask-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zephyrcask-cli COMPONENT cli)
install(FILES resources/completion/_zephyrcask-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
    COMPONENT cli)
install(FILES resources/debian/copyright ${zc_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephyrcask-cli
    COMPONENT cli)

if(ZC_WITH_GUI)
    zc_gzip(${CMAKE_SOURCE_DIR}/resources/man/zephyrcask.1 ${zc_docs}/zephyrcask.1.gz)
    # The window's package also carries the dialog font, compiled into the program: its copyright file
    # adds the font's licence to the project's own.
    file(READ resources/debian/copyright zc_copyright)
    file(READ resources/debian/copyright-fonts zc_copyright_fonts)
    file(WRITE ${zc_docs}/copyright-gui "${zc_copyright}\n${zc_copyright_fonts}")

    install(TARGETS zephyrcask RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
    install(TARGETS zephyrcask-askpass RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zephyrcask COMPONENT gui)
    install(FILES ${zc_docs}/zephyrcask.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
    install(FILES resources/desktop/${ZC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT gui)
    install(FILES resources/desktop/${ZC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT gui)
    install(FILES resources/icons/${ZC_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT gui)
    install(DIRECTORY resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT gui)
    install(DIRECTORY resources/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zephyrcask/help COMPONENT gui)
    install(FILES ${zc_docs}/copyright-gui DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephyrcask RENAME copyright
        COMPONENT gui)
    install(FILES ${zc_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephyrcask COMPONENT gui)
endif()

get_property(zc_gzipped GLOBAL PROPERTY ZC_GZIPPED)
add_custom_target(zephyrcask_docs ALL DEPENDS ${zc_gzipped})
