#!/usr/bin/env python3
"""Every control of the window has a name a screen reader can say.

The program runs on a display of its own with its accessibility bridge on; this walks its tree over
AT-SPI, as a screen reader does, on each of the four pages, in every menu, in the New-profile dialog, the
About box, the help window, the folder picker and a message box. Each object a person can reach or work
(a button, a field, a list or a tree and its rows, a tab, a progress bar, a status) must have a name, and a
few must have the name their picture or their meaning gives them rather than their drawn text. The keys
that open each place are a person's; nothing is clicked.

Usage:  walk_tree.py PROGRAM [FOLDER_FOR_SCREENSHOTS]
It runs itself in a D-Bus session of its own. Exits 77 (skipped), saying why, when Xvfb, xdotool,
ImageMagick, pyatspi or dbus-run-session is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, Failures, describe, role_name, in_a_session_of_its_own, wait_for  # noqa: E402

in_a_session_of_its_own()
import pyatspi  # noqa: E402

# Names each page must give: the words of a picture, a control whose drawn text is no word, the painted
# bands as statuses a screen reader hears change.
PAGES = [
    ("Profiles", [(pyatspi.ROLE_TREE, "Current Backup Profiles"), (pyatspi.ROLE_TEXT, "Opened profile")]),
    ("Define", [(pyatspi.ROLE_TREE, "Select file/folder to backup"),
                (pyatspi.ROLE_TREE, "Select Backup Folder destination"), (pyatspi.ROLE_PUSH_BUTTON, "Add"),
                (pyatspi.ROLE_STATUS_BAR, "0 items"), (pyatspi.ROLE_TREE, "Backup Profile Definition")]),
    ("Backup", [(pyatspi.ROLE_TEXT, "Profile name:"), (pyatspi.ROLE_STATUS_BAR, "Waiting"),
                (pyatspi.ROLE_TEXT, "Comments"), (pyatspi.ROLE_PROGRESS_BAR, "Backup progress"),
                (pyatspi.ROLE_PUSH_BUTTON, "Backup Now!"), (pyatspi.ROLE_TREE, "Current Profile Definition")]),
    ("Log / Restore", [(pyatspi.ROLE_TREE, "Backup / Restore Log"), (pyatspi.ROLE_TEXT, "Profile:"),
                       (pyatspi.ROLE_PROGRESS_BAR, "Restore progress"), (pyatspi.ROLE_STATUS_BAR, "Waiting"),
                       (pyatspi.ROLE_PUSH_BUTTON, "RESTORE!"), (pyatspi.ROLE_PUSH_BUTTON, "Exit")]),
]


def expect_names(failures, session, place, top, wanted=()):
    for node in session.nameless(top):
        failures.check(False, f"{place}: a {node.getRoleName()} without a name (description "
                              f"'{node.description}', in {describe(node.parent)})")
    for role, name in wanted:
        failures.check(session.find(role, name, top) is not None,
                       f"{place}: no {role_name(role)} named '{name}'")
    print(f"{place}: walked", flush=True)


def walk_window(failures, session, place, title, close_keys, wanted=(), back_to_main=True):
    """Waits for the window of this title to have the keyboard, walks it and closes it with the keys; then
    the main window has the keyboard again, unless another window comes up in its place."""
    window = wait_for(lambda: next((w for w in session.windows() if w.name == title and
                                    w.getRole() != pyatspi.ROLE_FRAME and
                                    session.states(w).contains(pyatspi.STATE_ACTIVE)), None))
    if not failures.check(window is not None, f"{place}: no active window '{title}'"):
        return
    session.screenshot(place.replace(" ", "-").replace("/", ""))
    expect_names(failures, session, place, window, wanted)
    session.key(*close_keys)
    wait_for(lambda: session.active_window() != window)
    if back_to_main:
        session.give_keyboard_to(session.window_id)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    failures = Failures()
    session = DesktopSession(program, {"Report.doc": "report", "Letters/one.txt": "one", "Save": None,
                                       "Empty": None}, shots).start()
    try:
        frame = session.accessible_app.getChildAtIndex(0)
        for index, (tab, wanted) in enumerate(PAGES):
            if index > 0:
                session.key("ctrl+Tab")
            shown = wait_for(lambda: session.find(pyatspi.ROLE_PAGE_TAB_LIST, tab, frame))
            failures.check(shown is not None, f"the {tab} page is not shown after Ctrl+Tab")
            failures.check(session.find(pyatspi.ROLE_FILLER, tab, frame) is not None,
                           f"the {tab} page is not named as its tab")
            if tab == "Define":
                # The trees open a level as a person does, down to a folder with nothing to list.
                session.key("Down", "Right", "Down")
                session.type("Empty")
                session.key("Right")
            session.screenshot(f"page-{index}")
            expect_names(failures, session, f"the {tab} page", frame, wanted)
        session.key("ctrl+Tab")

        # Each menu, open: Alt and its letter, then Right to the next.
        session.key("alt+f")
        for menu in ("File", "View", "Help"):
            popup = wait_for(lambda: session.find(pyatspi.ROLE_POPUP_MENU, menu, frame) or
                             session.find(pyatspi.ROLE_MENU, menu, frame))
            failures.check(popup is not None, f"the {menu} menu opens and has its title for a name")
            expect_names(failures, session, f"the {menu} menu", frame)
            session.key("Right")
        session.key("Escape", "Escape")

        # The dialogs and windows, each opened and closed by keys.
        session.key("alt+n")
        walk_window(failures, session, "the New-profile dialog", "New Backup Profile", ["alt+c"],
                    [(pyatspi.ROLE_TEXT, "Enter profile name"), (pyatspi.ROLE_PUSH_BUTTON, "OK")])
        session.key("alt+h", "a")
        walk_window(failures, session, "the About box", "About Zephyrcask", ["alt+o"],
                    [(pyatspi.ROLE_PUSH_BUTTON, "Join the Pack!")])
        session.key("F1")
        walk_window(failures, session, "the help window", "Zephyrcask help", ["Escape"],
                    [(pyatspi.ROLE_LABEL, "Manual")])
        # The File menu opens on its first item, Set Zephyrcask database folder: a message box, then the picker.
        session.key("alt+f", "Return")
        walk_window(failures, session, "a message box", "Zephyrcask", ["Return"], back_to_main=False)
        walk_window(failures, session, "the folder picker", "Choose folder", ["Escape"],
                    [(pyatspi.ROLE_LIST, "Folders")])
    finally:
        session.stop()
    failures.finish()


main()
