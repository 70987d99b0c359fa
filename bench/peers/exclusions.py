"""What a folder left out costs: a home folder of 20,000 files backed up with a 200,000-file cache folder
under a cache directory tag, against the same home without that folder. Both backups walk the same home;
the one with the cache must not pay for the cache."""

import os

from . import procs, trees
from .report import Row, Target
from .scenarios import in_turn
from .zcli import Cli

CACHE_FILES = 200000
CACHE_FOLDERS = 200
CACHE_TAG = b"Signature: 8a477f597d28d172789f06886806bc55\n# a browser's cache\n"
TARGET = Target(1.10)


def make_cache(folder, files):
    """A cache folder as a program leaves one: a tag, and many small files in a few hundred folders."""
    os.makedirs(folder)
    with open(os.path.join(folder, "CACHEDIR.TAG"), "wb") as tag:
        tag.write(CACHE_TAG)
    for index in range(files):
        sub = os.path.join(folder, "c%03d" % (index % CACHE_FOLDERS))
        if index < CACHE_FOLDERS:
            os.makedirs(sub)
        with open(os.path.join(sub, "entry%07d" % index), "wb") as entry:
            entry.write(b"x")


class ExclusionBench:
    def __init__(self, program, work, shape, report, rng, cache_files):
        self.shape, self.report, self.rng, self.cache_files = shape, report, rng, cache_files
        self.base = os.path.join(work, "exclusions")
        self.cli = Cli(program, os.path.join(self.base, "cli"))
        self.homes = {"with cache": os.path.join(self.base, "with", "home"),
                      "without": os.path.join(self.base, "without", "home")}
        self.copies = {}
        for key, home in self.homes.items():
            profile = key.replace(" ", "")
            self.cli.add_profile(profile, home, os.path.join(self.base, "copies-" + profile))
            self.copies[key] = (profile, os.path.join(self.base, "copies-" + profile, "home"))

    def run(self, rounds):
        tree = trees.generate(self.homes["without"], self.shape, self.rng)
        procs.check_call(["cp", "-a", self.homes["without"], os.path.dirname(self.homes["with cache"])])
        make_cache(os.path.join(self.homes["with cache"], ".cache", "browser"), self.cache_files)
        procs.flush(self.base)
        print("\n== a folder left out: %s, and beside it %s cache files under a CACHEDIR.TAG" % (
            tree.describe(), format(self.cache_files, ",")), flush=True)
        for home in self.homes.values():
            trees.read_all(home)
        tables = {"first backup": {key: Row("zephyrcask-cli backup, home " + key) for key in self.homes},
                  "unchanged repeat": {key: Row("zephyrcask-cli backup, home " + key) for key in self.homes}}
        for index in range(rounds):
            for _, copy in self.copies.values():
                procs.remove(copy)
            for key in ("first backup", "unchanged repeat"):
                for home in in_turn(index, list(self.homes)):
                    profile, copy = self.copies[home]
                    tables[key][home].add(procs.measure([self.cli.backup(profile), ["sync", "-f", os.path.dirname(copy)]],
                                                        self.cli.env))
        procs.remove(self.base)
        for key, rows in tables.items():
            with_cache, without = rows["with cache"], rows["without"]
            self.report.table("%s of a home with its cache left out, warm cache" % key, [with_cache, without],
                              [("with the cache left out / without it", with_cache, without, TARGET,
                                "%s, home with a %s-file cache left out / without" % (key, format(self.cache_files, ",")))])
