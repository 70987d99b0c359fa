# Two Debian packages from one source (make package): zephyrcask-cli, the core and the command-line tool
# with no Qt or display library, and zephyrcask, the window, which depends on it at the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephyrcask)
set(CPACK_PACKAGE_VENDOR "The Zephyrcask project")
set(CPACK_PACKAGE_CONTACT "The Zephyrcask project <support@zephyrcask.example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Symbols are left out of the packages; a debugging build is one `make build` away.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME zephyrcask-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SOURCE zephyrcask)
set(CPACK_DEBIAN_CLI_DESCRIPTION "backup profiles run from the command line or a timer
Zephyrcask copies chosen files and folders to places of your choice and
restores them. Each named backup profile is an ordered list of items; a
backup makes every copy an exact mirror of its original (contents, modes,
owners, times, hard links and extended attributes), never deletes an old
copy before its replacement is whole, and logs every finished run.
.
This package holds zephyrcask-cli, which lists, makes, changes, runs,
verifies and schedules (as systemd user timers) the same profiles as the
window, with no display. It works on the same database folder as the
window, and only one of them at a time.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME zephyrcask)
set(CPACK_DEBIAN_GUI_PACKAGE_SOURCE zephyrcask)
# Qt finds its display plugins at run time, so the libraries alone do not pull them in.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_GUI_DESCRIPTION "desktop backup tool with named backup profiles
Zephyrcask copies chosen files and folders to places of your choice and
restores them. Each named backup profile is an ordered list of items; a
backup makes every copy an exact mirror of its original (contents, modes,
owners, times, hard links and extended attributes), never deletes an old
copy before its replacement is whole, and logs every finished run.
.
This package holds the window: four tabs to keep up to twenty profiles,
define their items with folder trees, back them up with one click, and
read the log and restore a profile (what a restore replaces goes to the
desktop Trash). It comes with its manual, shown in its own help window.")

include(CPack)
cpack_add_component(cli DISPLAY_NAME "Command-line tool")
if(ZC_WITH_GUI)
    cpack_add_component(gui DISPLAY_NAME "Window" DEPENDS cli)
endif()
