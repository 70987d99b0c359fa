"""The source trees: small files in nested folders or in one flat folder, with some hard links, extended
attributes, ACLs, symbolic links and unusual modes, so that a copy must keep all of them to be exact."""

import os
import shutil
import subprocess
from dataclasses import dataclass

HARD_LINK_EVERY = 50
XATTR_EVERY = 20
SYMLINK_EVERY = 500
PRIVATE_MODE_EVERY = 30
EXECUTABLE_MODE_EVERY = 40
ACL_FILES = 2
CHUNK = 4 * 1024 * 1024


@dataclass
class Shape:
    key: str  # short name, used for folders and profiles
    label: str  # as the tables name it
    short: str  # as the summary names it
    files: int
    fanout: tuple  # folders per level; () for one flat folder
    min_size: int
    max_size: int
    big_files: int = 0
    big_mib: int = 0


@dataclass
class Tree:
    root: str
    files: list  # the regular files by their first name, the ones a change may touch
    folders: int
    hard_links: int
    xattrs: int
    acls: int
    symlinks: int
    total_bytes: int

    def describe(self):
        return ("%d files (%.0f MiB) in %d folders; %d hard links, %d files with user xattrs, %d ACLs, "
                "%d symbolic links" % (len(self.files), self.total_bytes / 1048576, self.folders,
                                       self.hard_links, self.xattrs, self.acls, self.symlinks))


def folder_paths(root, fanout):
    """Every folder of a tree with the given fan-out per level, parents before children."""
    level = [root]
    every = []
    for width in fanout:
        level = [os.path.join(parent, "d%03d" % index) for parent in level for index in range(width)]
        every.extend(level)
    return every or [root]


def write_random(path, size, rng):
    with open(path, "wb") as out:
        out.write(rng.randbytes(size))


def write_big(path, mib, rng):
    # A random block repeated, each copy made unique by its number: random enough for any file system.
    block = bytearray(rng.randbytes(CHUNK))
    with open(path, "wb") as out:
        for index in range(mib * 1024 * 1024 // CHUNK):
            block[:8] = index.to_bytes(8, "little")
            out.write(block)
        out.write(rng.randbytes(mib * 1024 * 1024 % CHUNK))


def generate(root, shape, rng):
    folders = folder_paths(root, shape.fanout)
    os.makedirs(root, exist_ok=True)
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    tree = Tree(root, [], len(folders), 0, 0, 0, 0, 0)
    for index in range(shape.files):
        folder = rng.choice(folders)
        path = os.path.join(folder, "file%07d.dat" % index)
        size = rng.randint(shape.min_size, shape.max_size)
        write_random(path, size, rng)
        tree.files.append(path)
        tree.total_bytes += size
        add_extras(tree, index, path, rng.choice(folders), rng)
    for index in range(shape.big_files):
        path = os.path.join(root, "big%d.bin" % index)
        write_big(path, shape.big_mib, rng)
        tree.files.append(path)
        tree.total_bytes += shape.big_mib * 1024 * 1024
    for folder in folders[::max(1, len(folders) // 10)]:
        os.setxattr(folder, "user.zc.folder", rng.randbytes(24))
    tree.acls = add_acls(tree.files, folders)
    return tree


def add_extras(tree, index, path, other_folder, rng):
    """The hard links, extended attributes, symbolic links and modes that some files get."""
    if index % HARD_LINK_EVERY == HARD_LINK_EVERY - 1:
        os.link(path, os.path.join(other_folder, "link%07d.dat" % index))
        tree.hard_links += 1
    if index % XATTR_EVERY == 0:
        os.setxattr(path, "user.zc.note", rng.randbytes(rng.randint(16, 200)))
        tree.xattrs += 1
    if index % SYMLINK_EVERY == 1:
        os.symlink(os.path.basename(path), path + ".lnk")
        tree.symlinks += 1
    if index % PRIVATE_MODE_EVERY == 2:
        os.chmod(path, 0o600)
    elif index % EXECUTABLE_MODE_EVERY == 3:
        os.chmod(path, 0o755)


def add_acls(files, folders):
    """An access ACL on a few files and a default ACL on a folder, when setfacl is there."""
    if shutil.which("setfacl") is None:
        return 0
    count = 0
    for path in files[:ACL_FILES]:
        count += acl(["setfacl", "-m", "u:nobody:r--", path])
    count += acl(["setfacl", "-d", "-m", "u:nobody:r-x", folders[-1]])
    return count


def acl(command):
    return 1 if subprocess.run(command, stderr=subprocess.DEVNULL).returncode == 0 else 0


def single_big_file(root, mib, rng):
    """A folder holding one file of mib MiB."""
    os.makedirs(root, exist_ok=True)
    path = os.path.join(root, "one.bin")
    write_big(path, mib, rng)
    return path


def change_files(paths, rng, shape):
    """New contents, sizes and times for the given files, as an editor's save leaves them."""
    for path in paths:
        write_random(path, rng.randint(shape.min_size, shape.max_size), rng)


def read_all(root):
    # Reading every file once leaves the source in the page cache for every contender alike.
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                with open(path, "rb") as source:
                    while source.read(1 << 20):
                        pass
