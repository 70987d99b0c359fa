#!/usr/bin/env python3
"""A file brought back as it was two days ago, by the mouse alone, on a real X server.

Two backups of a folder are made with the command-line tool before the window starts: the first one's
run is then moved two days back (its record and its versions renamed to a stamp two days earlier), and
the file is changed before the second. In the window, with clicks only: the profile is opened, File >
Restore an earlier version... is chosen, the backup of two days ago is clicked, the folder is opened with
a double click, the file's box is ticked, Restore to folder... is clicked and a folder picked in the
folder picker by double clicks. The file made there holds what it held two days ago, and the original
is left as it is.

Usage:  earlier_version_by_mouse.py PROGRAM CLI [FOLDER_FOR_SCREENSHOTS]
It runs itself in a D-Bus session of its own. Exits 77 (skipped), saying why, when Xvfb, xdotool,
ImageMagick, pyatspi or dbus-run-session is missing.
"""

import calendar
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, Failures, describe, in_a_session_of_its_own, wait_for  # noqa: E402

in_a_session_of_its_own()
import pyatspi  # noqa: E402

BUTTON, CELL, LABEL = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LABEL
STAMP = "%Y-%m-%dT%H.%M.%SZ"  # a run's stamp, in UTC
TWO_DAYS = 2 * 24 * 3600


def run_cli(session, cli, *args):
    result = subprocess.run([cli, *args], env=session.person_env(), capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"zephyrcask-cli {' '.join(args)} ended with {result.returncode}: {result.stderr}")


def move_run_two_days_back(versions):
    """Renames the one run kept in versions, its record and its folder of versions when it has one, to a
    stamp two days earlier; gives when that is."""
    stamp = next(name for name in os.listdir(versions) if name.endswith(".run"))[:-len(".run")]
    earlier = calendar.timegm(time.strptime(stamp, STAMP)) - TWO_DAYS
    earlier_stamp = time.strftime(STAMP, time.gmtime(earlier))
    for ending in (".run", ""):
        if os.path.exists(os.path.join(versions, stamp + ending)):
            os.rename(os.path.join(versions, stamp + ending), os.path.join(versions, earlier_stamp + ending))
    return earlier


def back_up_twice(session, cli):
    """Two backups of docs into Save, the first moved two days back; gives when the first ran."""
    home = session.home
    run_cli(session, cli, "new", "Docs")
    run_cli(session, cli, "add", "Docs", os.path.join(home, "docs"), os.path.join(home, "Save"))
    run_cli(session, cli, "backup", "Docs")
    first = move_run_two_days_back(os.path.join(home, "Save", ".zephyrcask", "docs", "versions"))
    with open(os.path.join(home, "docs", "letter.txt"), "w") as letter:
        letter.write("new letter")
    run_cli(session, cli, "backup", "Docs")
    return first


def main():
    program, cli = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    failures = Failures()
    check = failures.check
    session = DesktopSession(program, {"docs/letter.txt": "old letter", "Save": None, "Restored": None}, shots)
    try:
        first = back_up_twice(session, cli)
        session.start()
        home = session.home

        def find(role, name, window=None):
            """The object of this role and name that shows, in the window of that title when one is given."""
            def look():
                windows = [w for w in session.windows() if w.name == window] if window else [None]
                return next((found for found in (session.find(role, name, w) for w in windows) if found), None)
            return wait_for(look)

        def click(role, name, double=False, window=None):
            found = find(role, name, window)
            if check(found is not None, f"no {pyatspi.Atspi.role_get_name(role)} '{name}' shows to be clicked"):
                session.click(found, double=double)
            return found

        # The profile: its row, then Select.
        click(CELL, "Docs")
        click(BUTTON, "Select")
        opened = find(pyatspi.ROLE_TEXT, "Opened profile")
        check(wait_for(lambda: opened.queryText().getText(0, -1) == "Docs"), "a click on Select does not open Docs")

        # File > Restore an earlier version...
        click(pyatspi.ROLE_MENU_ITEM, "File")
        click(pyatspi.ROLE_MENU_ITEM, "Restore an earlier version...")
        two_days_ago = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(first))
        click(pyatspi.ROLE_LIST_ITEM, two_days_ago)
        session.screenshot("backup-of-two-days-ago")
        folder = click(CELL, os.path.join(home, "docs"), double=True)
        letter = find(CELL, "letter.txt")
        if check(folder is not None and letter is not None, "a double click does not open docs as it was then"):
            # The box is at the start of the name's cell: the first point from its left that ticks it.
            ticked = lambda: session.states(letter).contains(pyatspi.STATE_CHECKED)  # noqa: E731
            for dx in range(3, 40, 3):
                session.click(letter, offset=(dx, session.extents(letter)[3] // 2))
                if wait_for(ticked, timeout=1):
                    break
            check(ticked(), "no click on letter.txt ticks its box")
        session.screenshot("letter-ticked")
        dialog = next((w for w in session.windows() if w.name == "Restore an earlier version"), None)
        for node in session.nameless(dialog) if dialog else []:
            check(False, f"the dialog has a {node.getRoleName()} without a name, in {describe(node.parent)}")

        # Restore to folder..., Restored picked in the folder picker, and the message's OK.
        click(BUTTON, "Restore to folder...")
        click(pyatspi.ROLE_LIST_ITEM, "Restored", double=True)
        check(find(LABEL, os.path.join(home, "Restored")) is not None, "a double click does not open Restored")
        session.screenshot("folder-picked")
        click(BUTTON, "Select", window="Choose folder")
        restored = os.path.join(home, "Restored", "letter.txt")
        check(wait_for(lambda: os.path.exists(restored)), "nothing is made in Restored")
        session.screenshot("restored")
        click(BUTTON, "OK")
        check(os.path.exists(restored) and open(restored).read() == "old letter",
              "the file made in Restored does not hold what letter.txt held two days ago")
        check(open(os.path.join(home, "docs", "letter.txt")).read() == "new letter", "the original was changed")
        click(BUTTON, "Close")
        check(wait_for(lambda: session.find(BUTTON, "Restore to folder...") is None), "Close does not close the dialog")
    finally:
        session.stop()
    failures.finish()


main()
