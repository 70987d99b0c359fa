"""Whether a copy is exact: the same entries with the same contents, modes, owners, times, symbolic
links, hard links and extended attributes (ACLs among them) as the source."""

import os
import stat

ALL = frozenset({"contents", "modes", "owners", "times", "symlinks", "hardlinks", "xattrs"})
# What rsync -a keeps: no hard links, no extended attributes or ACLs.
WITHOUT_LINKS_AND_XATTRS = ALL - {"hardlinks", "xattrs"}
CONTENTS_ONLY = frozenset({"contents"})
EXAMPLES = 3


class Differences:
    def __init__(self):
        self.count = 0
        self.examples = []

    def add(self, path, what):
        self.count += 1
        if len(self.examples) < EXAMPLES:
            self.examples.append("%s: %s" % (path, what))

    def describe(self):
        return "%d differences, e.g. %s" % (self.count, "; ".join(self.examples))


class Comparison:
    """One walk of a source and its copy side by side, folder by folder."""

    def __init__(self, aspects):
        self.aspects = aspects
        self.found = Differences()
        self.inodes = {}  # source inode -> copy inode, for files with more than one name
        self.copy_inodes = {}  # copy inode -> source inode
        self.compared = set()  # (source inode, copy inode) pairs whose contents were read

    def entry(self, source, copy, relative):
        try:
            old, new = os.lstat(source), os.lstat(copy)
        except FileNotFoundError:
            self.found.add(relative, "missing in the copy")
            return
        if stat.S_IFMT(old.st_mode) != stat.S_IFMT(new.st_mode):
            self.found.add(relative, "another type")
            return
        self.metadata(source, copy, relative, old, new)
        if stat.S_ISDIR(old.st_mode):
            self.folder(source, copy, relative)
        elif stat.S_ISLNK(old.st_mode):
            if "symlinks" in self.aspects and os.readlink(source) != os.readlink(copy):
                self.found.add(relative, "another link target")
        elif stat.S_ISREG(old.st_mode):
            self.file(source, copy, relative, old, new)

    def metadata(self, source, copy, relative, old, new):
        if "modes" in self.aspects and stat.S_IMODE(old.st_mode) != stat.S_IMODE(new.st_mode):
            self.found.add(relative, "mode %o, copy %o" % (stat.S_IMODE(old.st_mode), stat.S_IMODE(new.st_mode)))
        if "owners" in self.aspects and (old.st_uid, old.st_gid) != (new.st_uid, new.st_gid):
            self.found.add(relative, "another owner")
        if "times" in self.aspects and old.st_mtime_ns != new.st_mtime_ns:
            self.found.add(relative, "modification time differs by %.3f s" % ((new.st_mtime_ns - old.st_mtime_ns) / 1e9))
        if "xattrs" in self.aspects and xattrs(source) != xattrs(copy):
            self.found.add(relative, "other extended attributes (%s; copy %s)" % (
                ", ".join(sorted(xattrs(source))) or "none", ", ".join(sorted(xattrs(copy))) or "none"))

    def folder(self, source, copy, relative):
        old, new = set(os.listdir(source)), set(os.listdir(copy))
        for name in sorted(new - old):
            self.found.add(os.path.join(relative, name), "not in the source")
        for name in sorted(old):
            self.entry(os.path.join(source, name), os.path.join(copy, name), os.path.join(relative, name))

    def file(self, source, copy, relative, old, new):
        if "hardlinks" in self.aspects and not self.same_links(old, new):
            self.found.add(relative, "hard links differ from the source's")
        pair = (old.st_ino, new.st_ino)
        if "contents" not in self.aspects or pair in self.compared:
            return
        if old.st_nlink > 1 or new.st_nlink > 1:
            self.compared.add(pair)
        if old.st_size != new.st_size or not same_bytes(source, copy):
            self.found.add(relative, "other contents")

    def same_links(self, old, new):
        """Names of one source file are names of one copy file, and the other way round."""
        if old.st_nlink == 1 and new.st_nlink == 1:
            return True
        expected_copy = self.inodes.setdefault(old.st_ino, new.st_ino)
        expected_source = self.copy_inodes.setdefault(new.st_ino, old.st_ino)
        return expected_copy == new.st_ino and expected_source == old.st_ino


def xattrs(path):
    return {name: os.getxattr(path, name, follow_symlinks=False)
            for name in os.listxattr(path, follow_symlinks=False)}


def same_bytes(first, second):
    with open(first, "rb") as one, open(second, "rb") as other:
        while True:
            block = one.read(1 << 20)
            if block != other.read(1 << 20):
                return False
            if not block:
                return True


def compare(source, copy, aspects=ALL):
    """The differences between a source and its copy in the given aspects."""
    comparison = Comparison(aspects)
    comparison.entry(source, copy, ".")
    return comparison.found
