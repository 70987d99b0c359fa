#!/usr/bin/env python3
"""A destination on another machine added through the destination tree by the mouse alone, on a real X
server.

The test's own sshd (test_ssh_server) runs with sessions that see a folder of the test's as their root; its
host key is filed nowhere. The profile Docs is made with the command-line tool. In the window, with clicks
only: the profile is opened, the Define tab clicked, docs picked in the source tree, "Other machines"
opened in the destination tree and the server's host there; the question about its key answered Yes; the
folder backups picked among the server's folders, Add clicked; then the Backup tab and Backup Now!. The
copy is on the server, and the key in known_hosts.

Usage:  remote_destination_by_mouse.py PROGRAM CLI TEST_SSH_SERVER [FOLDER_FOR_SCREENSHOTS]
It runs itself in a D-Bus session of its own. Exits 77 (skipped), saying why, when Xvfb, xdotool,
ImageMagick, pyatspi, dbus-run-session or OpenSSH's server is missing.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import SKIPPED, DesktopSession, Failures, in_a_session_of_its_own, wait_for  # noqa: E402

in_a_session_of_its_own()
import pyatspi  # noqa: E402

BUTTON, CELL = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TABLE_CELL


def start_server(program):
    """The test's sshd, running until its input is closed, and how to reach it."""
    server = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    said = {}
    for line in server.stdout:
        if line.startswith("SKIPPED"):
            print(line.strip())
            server.wait()
            sys.exit(SKIPPED)
        name, _, value = line.strip().partition("=")
        said[name] = value
        if name == "KNOWN_HOSTS":
            break
    if "KNOWN_HOSTS" not in said:
        raise RuntimeError(f"test_ssh_server ended with {server.wait()} and said nothing of its server")
    return server, said


def main():
    program, cli, ssh_server = sys.argv[1], sys.argv[2], sys.argv[3]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    failures = Failures()
    check = failures.check
    server, reach = start_server(ssh_server)
    session = None
    try:
        root = reach["ROOT"]
        os.makedirs(os.path.join(root, "backups"))
        os.makedirs(os.path.join(root, "srv"))
        # The key is filed nowhere: the window must ask.
        open(reach["KNOWN_HOSTS"], "w").close()
        os.environ["ZEPHYRCASK_SSH"] = reach["ZEPHYRCASK_SSH"]
        session = DesktopSession(program, {"docs/notes.txt": "notes"}, shots)
        result = subprocess.run([cli, "new", "Docs"], env=session.person_env(), capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"zephyrcask-cli new ended with {result.returncode}: {result.stderr}")
        session.start()

        def find(role, name, under=None, timeout=10.0):
            return wait_for(lambda: session.find(role, name, under() if under else None), timeout=timeout)

        def click(role, name, under=None, double=False, timeout=10.0):
            found = find(role, name, under, timeout)
            if check(found is not None, f"no {pyatspi.Atspi.role_get_name(role)} '{name}' shows to be clicked"):
                session.click(found, double=double)
            return found

        def tree_named(name):
            # A tree shares its name with the group box around it, which holds nothing.
            found = wait_for(lambda: next((node for node in session.walk(session.accessible_app)
                                           if node.name == name and node.childCount > 0), None))
            if found is None:
                raise RuntimeError(f"the Define tab shows no tree '{name}'")
            return found

        click(CELL, "Docs")
        click(BUTTON, "Select")
        click(pyatspi.ROLE_PAGE_TAB, "Define")
        source = tree_named("Select file/folder to backup")
        click(CELL, os.path.basename(session.home), under=lambda: source, double=True)
        click(CELL, "docs", under=lambda: source)

        destination = tree_named("Select Backup Folder destination")
        click(CELL, "Other machines", under=lambda: destination, double=True)
        click(CELL, "zc-test", under=lambda: destination, double=True)
        # The question about the key, with its fingerprint, in a message box of its own.
        yes = find(BUTTON, "Yes", timeout=20)
        session.screenshot("host-key-question")
        if check(yes is not None, "opening the machine asks nothing about its unknown host key"):
            session.click(yes)
        backups = find(CELL, "backups", under=lambda: destination, timeout=30)
        if check(backups is not None, "the machine's folders are not listed once its key is trusted"):
            session.click(backups)
        session.screenshot("remote-folder-picked")
        click(BUTTON, "Add")
        check(find(CELL, "zc-test:/backups/docs") is not None, "Add makes no item that copies to zc-test:/backups/docs")

        click(pyatspi.ROLE_PAGE_TAB, "Backup")
        click(BUTTON, "Backup Now!")
        copy = os.path.join(root, "backups", "docs", "notes.txt")
        check(wait_for(lambda: os.path.exists(copy), timeout=30), "the backup made no copy on the server")
        session.screenshot("backed-up")
        with open(reach["KNOWN_HOSTS"]) as known:
            check("ssh-ed25519" in known.read(), "the key trusted is not in known_hosts")
    finally:
        if session:
            session.stop()
        server.stdin.close()
        server.wait()
    failures.finish()


main()
