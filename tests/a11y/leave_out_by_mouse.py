#!/usr/bin/env python3
"""A folder left out of a backup by the mouse alone, on a real X server.

A profile backs the folder docs up into Save; it is made with the command-line tool before the window
starts. In the window, with clicks only: the profile is opened, the Define tab clicked, the home folder
and docs opened in the source tree with double clicks, a right click on the folder build inside docs,
and "Leave this out" chosen in its menu; then the Backup tab and Backup Now!. The copy holds docs' other
files and no build.

Usage:  leave_out_by_mouse.py PROGRAM CLI [FOLDER_FOR_SCREENSHOTS]
It runs itself in a D-Bus session of its own. Exits 77 (skipped), saying why, when Xvfb, xdotool,
ImageMagick, pyatspi or dbus-run-session is missing.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, Failures, in_a_session_of_its_own, wait_for  # noqa: E402

in_a_session_of_its_own()
import pyatspi  # noqa: E402

BUTTON, CELL = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TABLE_CELL


def run_cli(session, cli, *args):
    result = subprocess.run([cli, *args], env=session.person_env(), capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"zephyrcask-cli {' '.join(args)} ended with {result.returncode}: {result.stderr}")


def main():
    program, cli = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    failures = Failures()
    check = failures.check
    session = DesktopSession(program, {"docs/notes.txt": "notes", "docs/build/x.o": "x", "Save": None}, shots)
    try:
        home = session.home
        run_cli(session, cli, "new", "Docs")
        run_cli(session, cli, "add", "Docs", os.path.join(home, "docs"), os.path.join(home, "Save"))
        session.start()

        def find(role, name, under=None):
            return wait_for(lambda: session.find(role, name, under() if under else None))

        def click(role, name, under=None, double=False, button=1):
            found = find(role, name, under)
            if check(found is not None, f"no {pyatspi.Atspi.role_get_name(role)} '{name}' shows to be clicked"):
                session.click(found, double=double, button=button)
            return found

        # The profile: its row, then Select.
        click(CELL, "Docs")
        click(BUTTON, "Select")
        opened = find(pyatspi.ROLE_TEXT, "Opened profile")
        check(wait_for(lambda: opened.queryText().getText(0, -1) == "Docs"), "a click on Select does not open Docs")

        # The source tree: home and docs opened with double clicks, a right click on build.
        click(pyatspi.ROLE_PAGE_TAB, "Define")
        # The tree shares its name with the group box around it, which holds nothing.
        tree = wait_for(lambda: next((node for node in session.walk(session.accessible_app)
                                      if node.name == "Select file/folder to backup" and node.childCount > 0), None))
        if tree is None:
            raise RuntimeError("the Define tab shows no source tree")
        click(CELL, os.path.basename(home), under=lambda: tree, double=True)
        click(CELL, "docs", under=lambda: tree, double=True)
        # The context menu opens with its corner at the pointer, its first command, Leave this out, just
        # below and to the right of it. It shows to AT-SPI as no object, so it is found by its pixels.
        build = find(CELL, "build", under=lambda: tree)
        if build is None:
            raise RuntimeError("a double click on docs does not show build")
        x, y, width, height = session.extents(build)
        at = (x + width // 2, y + height // 2)
        below = (at[0] + 4, y + height + 2, 80, 8)  # on the row under build, which the click leaves alone
        before = session.pixels(below)
        session.click(build, button=3)
        check(wait_for(lambda: session.pixels(below) != before), "a right click on build opens no menu")
        session.screenshot("context-menu")
        session.xdotool("mousemove", "--sync", str(at[0] + 40), str(at[1] + 10))
        session.xdotool("click", "1")
        rules = os.path.join(session.root, "data", "zephyrcask", "ZCprofile0.exclude")
        check(wait_for(lambda: os.path.exists(rules) and open(rules).read() == "/build/\n"),
              "Leave this out does not add /build/ to the profile's rules")

        # Backup Now! on the Backup tab.
        click(pyatspi.ROLE_PAGE_TAB, "Backup")
        click(BUTTON, "Backup Now!")
        copy = os.path.join(home, "Save", "docs")
        check(wait_for(lambda: os.path.exists(os.path.join(copy, "notes.txt"))), "the backup made no copy of docs")
        session.screenshot("backed-up")
        check(not os.path.exists(os.path.join(copy, "build")), "the folder left out is in the copy")
    finally:
        session.stop()
    failures.finish()


main()
