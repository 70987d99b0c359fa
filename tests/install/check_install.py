#!/usr/bin/env python3
"""Installs a build into a temporary root, as the Debian packages stage it, and checks what lands there:
every file the README's "Installed files" list names and nothing else, no path of the source or build
tree inside any of them, programs executable, and compressed documents without a name or time stamp.
Usage: check_install.py BUILD_DIR SOURCE_DIR"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

build, source = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
problems = []


def listed_files():
    """The paths in the first code block under the README's "Installed files" heading."""
    readme = (source / "README.md").read_text()
    section = re.search(r"^#+ Installed files\n(.*?)^```\n(.*?)^```", readme, re.M | re.S)
    if not section:
        sys.exit("README.md has no \"Installed files\" heading with a list of paths")
    return {line.strip() for line in section.group(2).splitlines() if line.strip()}


def check_desktop_id(prefix, installed):
    """One desktop id names the .desktop entry, its icon, the AppStream metadata and the window
    (setDesktopFileName, from the generated header)."""
    entries = [pathlib.Path(p) for p in installed if p.startswith("share/applications/")]
    if len(entries) != 1:
        return problems.append(f"not one .desktop entry: {entries}")
    desktop_id = entries[0].stem
    entry = (prefix / entries[0]).read_text()
    metainfo = prefix / f"share/metainfo/{desktop_id}.metainfo.xml"
    header = (build / "generated/ZephyrcaskProject.h").read_text()
    named = {
        "the entry's Icon": f"\nIcon={desktop_id}\n" in entry,
        "the scalable icon": f"share/icons/hicolor/scalable/apps/{desktop_id}.svg" in installed,
        "the AppStream id": metainfo.exists() and f"<id>{desktop_id}</id>" in metainfo.read_text(),
        "the AppStream launchable": metainfo.exists()
        and f'<launchable type="desktop-id">{desktop_id}.desktop</launchable>' in metainfo.read_text(),
        "the window's desktop file name": f'kZephyrcaskDesktopId[] = "{desktop_id}"' in header,
    }
    for what, agrees in named.items():
        if not agrees:
            problems.append(f"{what} is not {desktop_id}")


def check(root):
    prefix = root / "usr"
    installed = {str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file() or p.is_symlink()}
    expected = listed_files()
    for path in sorted(expected - installed):
        problems.append(f"not installed, though the README lists it: {path}")
    for path in sorted(installed - expected):
        problems.append(f"installed, though the README does not list it: {path}")
    check_desktop_id(prefix, installed)
    build_paths = {str(build).encode(), str(source).encode()}
    for path in sorted(installed):
        file = prefix / path
        data = file.read_bytes()
        for tree in build_paths:
            if tree in data:
                problems.append(f"{path} holds the path {tree.decode()}")
        if path.startswith("bin/") and not os.access(file, os.X_OK):
            problems.append(f"{path} is not executable")
        if path.endswith(".gz"):
            # gzip -9n: no original name (flag bit 3) and no time stamp (bytes 4 to 7).
            if data[:2] != b"\x1f\x8b" or data[3] & 0x08 or data[4:8] != b"\0\0\0\0":
                problems.append(f"{path} is not compressed with gzip -9n")


with tempfile.TemporaryDirectory() as root:
    environment = dict(os.environ, DESTDIR=root)
    subprocess.run(["cmake", "--install", str(build), "--prefix", "/usr", "--strip"], check=True, env=environment,
                   stdout=subprocess.DEVNULL)
    check(pathlib.Path(root))

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
