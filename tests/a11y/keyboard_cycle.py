#!/usr/bin/env python3
"""The whole use of the window by the keyboard alone, each step's focus checked as a screen reader and an
eye find it.

On a display of its own, with no pointer over the window and no click: a profile is made (Alt+N, its name
typed, OK), highlighted and opened; on the Define page a file is picked in the source tree and a folder in
the destination tree with the arrow keys, added and saved; it is backed up; the original is changed and
restored, the warning answered with Enter; and Exit closes the window. At each step the control that has
the keyboard is the one expected, as AT-SPI reports it, and its focus can be seen: its pixels differ from
those it shows once the focus has moved on. The statuses a run changes are heard as name changes.

Usage:  keyboard_cycle.py PROGRAM [FOLDER_FOR_SCREENSHOTS]
It runs itself in a D-Bus session of its own. Exits 77 (skipped), saying why, when Xvfb, xdotool,
ImageMagick, pyatspi or dbus-run-session is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, Failures, describe, role_name, in_a_session_of_its_own, wait_for  # noqa: E402

in_a_session_of_its_own()
import pyatspi  # noqa: E402

BUTTON, TEXT, TREE = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_TREE


class KeyboardUse:
    def __init__(self, session, failures):
        self.session = session
        self.failures = failures
        self.heard = []  # (role name, new name) of every name change, as a screen reader hears them
        pyatspi.Registry.registerEventListener(self._hear, "object:property-change:accessible-name")

    def _hear(self, event):
        # The new name travels with the event; the object's name when the event is read may be a later one.
        try:
            name = event.any_data if isinstance(event.any_data, str) else event.source.name
            self.heard.append((event.source.getRoleName(), name))
        except Exception:  # an object gone since
            pass

    def focus_is(self, step, role, name, visible=True):
        """The keys go to the control of this role and name, and a person sees that they do."""
        session = self.session
        focused = wait_for(lambda: self._matching(session.focused(), role, name))
        session.screenshot(step.replace(" ", "-"))
        if not self.failures.check(focused is not None, f"{step}: the keys go to {describe(session.focused())}, "
                                                        f"not to the {role_name(role)} '{name}'"):
            return
        if visible:
            self._expect_visible_focus(step, focused, role, name)

    @staticmethod
    def _matching(node, role, name):
        return node if node is not None and node.getRole() == role and node.name == name else None

    def _expect_visible_focus(self, step, control, role, name):
        """The control looks other with the focus than without it: Tab takes the focus on, Shift+Tab
        brings it back."""
        session = self.session
        box = session.extents(control)
        focused_look = session.pixels(box)
        session.key("Tab")
        moved = wait_for(lambda: self._matching(session.focused(), role, name) is None)
        unfocused_look = session.pixels(box)
        session.key("shift+Tab")
        back = wait_for(lambda: self._matching(session.focused(), role, name))
        self.failures.check(moved and back, f"{step}: Tab and Shift+Tab do not leave the {name} and come back")
        self.failures.check(focused_look != unfocused_look,
                            f"{step}: the {describe(control)} looks the same with the focus as without it")

    def text_of(self, role, name):
        node = self.session.find(role, name)
        return node.queryText().getText(0, -1) if node is not None else None

    def wait_text(self, role, name, predicate):
        return wait_for(lambda: (lambda text: text is not None and predicate(text))(self.text_of(role, name)))

    def highlighted_row(self, tree_name):
        """The texts of the highlighted (selected) row's cells in the named list or tree."""
        tree = self.session.find(TREE, tree_name)
        if tree is None:
            return []
        return [node.name for node in self.session.walk(tree) if node.getRole() == pyatspi.ROLE_TABLE_CELL and
                self.session.states(node).contains(pyatspi.STATE_SELECTED)]

    def status_heard(self, name):
        return wait_for(lambda: ("status bar", name) in self.heard, timeout=30)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    failures = Failures()
    session = DesktopSession(program, {"Report.doc": "report v1", "Letters/one.txt": "one", "Save": None},
                             shots).start()
    home = session.home
    use = KeyboardUse(session, failures)
    check = failures.check
    try:
        # Profiles: the list has the keys. New, the name typed, Tab to OK and Space.
        use.focus_is("the Profiles list at start", TREE, "Current Backup Profiles")
        session.key("alt+n")
        use.focus_is("the New-profile dialog", TEXT, "Enter profile name")
        session.type("Docs")
        session.key("Tab", "Tab")
        use.focus_is("OK", BUTTON, "OK")
        session.key("space")
        if not wait_for(lambda: session.find(pyatspi.ROLE_TABLE_CELL, "Docs")):
            check(False, "the new profile is not listed")
        # What a window manager does when the dialog goes: the main window has the keyboard again.
        session.give_keyboard_to(session.window_id)
        use.focus_is("the Profiles list after New", TREE, "Current Backup Profiles")
        session.key("Down")
        check(wait_for(lambda: "Docs" in use.highlighted_row("Current Backup Profiles")),
              "Down does not highlight the new profile")
        session.key("alt+s")
        check(use.wait_text(TEXT, "Opened profile", lambda text: text == "Docs"), "Alt+S does not open Docs")

        # Define: a file by the arrow keys in the source tree, a folder in the destination tree.
        session.key("ctrl+Tab")
        use.focus_is("the source tree", TREE, "Select file/folder to backup")
        session.key("Down", "Right", "Down", "Down", "Down")  # the home, open, Letters, Save, Report.doc
        check(use.wait_text(TEXT, "File or folder to back up", lambda text: text.endswith("/Report.doc")),
              "the arrow keys do not pick Report.doc in the source tree")
        session.key("Tab")
        use.focus_is("the destination tree", TREE, "Select Backup Folder destination")
        session.key("Down", "Right", "Down", "Down")  # the home, open, Letters, Save
        check(use.wait_text(TEXT, "Backup folder", lambda text: text.endswith("/Save/")),
              "the arrow keys do not pick Save in the destination tree")
        session.key("Tab")
        use.focus_is("the source field", TEXT, "File or folder to back up")
        session.key("Tab")
        use.focus_is("Add", BUTTON, "Add")
        session.key("space")
        check(wait_for(lambda: ("status bar", "1 item") in use.heard), "the item count is not heard to become 1")
        session.key("Tab", "Tab")
        use.focus_is("the item list", TREE, "Backup Profile Definition")
        session.key("Tab", "Tab")
        use.focus_is("Save", BUTTON, "Save")
        session.key("space")
        profile_file = os.path.join(session.root, "data", "zephyrcask", "ZCprofile0.dat")
        check(wait_for(lambda: os.path.exists(profile_file) and os.path.getsize(profile_file) > 4),
              "Save does not write the item into the profile's file")

        # Backup: Tab from the name over the comments to Backup Now!, and Space.
        session.key("ctrl+Tab")
        use.focus_is("the profile name", TEXT, "Profile name:")
        session.key("Tab")
        use.focus_is("the comments", TEXT, "Comments")
        session.key("Tab")
        use.focus_is("Backup Now!", BUTTON, "Backup Now!")
        session.key("space")
        check(use.status_heard("Finished"), f"the backup's Finished is not heard, only {use.heard[-8:]}")
        copy = os.path.join(home, "Save", "Report.doc")
        check(os.path.exists(copy) and open(copy).read() == "report v1", "the backup did not copy Report.doc")

        # Log / Restore: the run's row by Down, Tab to RESTORE!, Space, and Enter answers the warning Yes.
        with open(os.path.join(home, "Report.doc"), "w") as original:
            original.write("report v2, not wanted")
        session.key("ctrl+Tab")
        use.focus_is("the log list", TREE, "Backup / Restore Log")
        session.key("Down")
        check(wait_for(lambda: "B" in use.highlighted_row("Backup / Restore Log")), "Down does not highlight the run")
        session.key("Tab", "Tab", "Tab")
        use.focus_is("RESTORE!", BUTTON, "RESTORE!")
        session.key("space")
        use.focus_is("the warning's Yes", BUTTON, "Yes")
        session.key("Return")
        check(use.status_heard("Successful"), f"the restore's Successful is not heard, only {use.heard[-8:]}")
        session.give_keyboard_to(session.window_id)
        check(wait_for(lambda: open(os.path.join(home, "Report.doc")).read() == "report v1"),
              "the restore did not bring Report.doc back")

        # Exit, by Tab and Space: the window saves and closes.
        use.focus_is("RESTORE! after the run", BUTTON, "RESTORE!", visible=False)
        session.key("Tab")
        use.focus_is("Exit", BUTTON, "Exit")
        session.key("space")
        check(session.exited() == 0, "Exit does not close the program")
        log = os.path.join(session.root, "data", "zephyrcask", "ZCLog.dat")
        check(os.path.exists(log) and os.path.getsize(log) > 0, "the log of the two runs is not saved")
    finally:
        session.stop()
    failures.finish()


main()
