"""The runs on one source tree, each against peers doing the same work: a first backup into an absent
folder, a repeat with nothing changed, a repeat after 1% of the files changed, a restore, and (warm
only) a verify. Every copy is checked exact after every run; the first to run alternates by round."""

import os
import time
from dataclasses import dataclass

from . import exact, procs, trees
from .report import Row

CHANGED_SHARE = 0.01
FLOOR = "two find walks side by side"


@dataclass
class Contender:
    program: str  # as the tables name it
    commands: list  # run one after the other, timed together
    copy: str  # what it writes
    original: str  # what that copy must equal
    aspects: frozenset = exact.ALL
    note: str = ""


@dataclass
class TreeTargets:
    first: object = None  # report.Target of each table, or None
    unchanged: object = None
    changed: object = None
    unchanged_cold: object = None
    floor: object = None  # the unchanged repeat against two find walks of source and copy side by side
    plans: bool = False  # whether a first backup's plan (--dry-run --json) is timed too


def in_turn(round_index, contenders):
    # Whoever goes first alternates from round to round, so nobody always runs on a colder machine.
    return contenders if round_index % 2 == 0 else list(reversed(contenders))


def synced(command, path):
    # The peers leave their writes in the page cache; our runs end with a syncfs: both pay for the disk.
    return [command, ["sync", "-f", path]]


class TreeBench:
    def __init__(self, cli, work, shape, targets, report, rng):
        self.cli, self.shape, self.targets, self.report, self.rng = cli, shape, targets, report, rng
        base = os.path.join(work, shape.key)
        self.src = os.path.join(base, "src", "tree")
        self.copies = {name: os.path.join(base, name, "tree")
                       for name in ("ours", "cp", "rsync-hax", "rsync-a", "restored", "cp-restored")}
        cli.add_profile(shape.key, self.src, os.path.dirname(self.copies["ours"]))
        cli.add_profile(shape.key + "Restore", self.copies["restored"], os.path.dirname(self.copies["ours"]))
        for path in self.copies.values():
            os.makedirs(os.path.dirname(path), exist_ok=True)
        self.tree = None

    def make_source(self):
        self.tree = trees.generate(self.src, self.shape, self.rng)
        procs.flush(self.src)
        print("\n== %s: %s" % (self.shape.label, self.tree.describe()), flush=True)

    # ---- the contenders ----

    def backups(self, with_cp, with_floor=False):
        contenders = [Contender("zephyrcask-cli backup", [self.cli.backup(self.shape.key)], self.copies["ours"],
                                self.src)]
        if with_floor:
            contenders.append(self.floor())
        if with_cp:
            contenders.append(Contender("cp -a, sync -f", synced(["cp", "-a", self.src, self.copies["cp"]],
                                                                  self.copies["cp"]), self.copies["cp"], self.src))
        contenders.append(self.rsync("rsync -aHAX --delete", "rsync-hax", exact.ALL))
        contenders.append(self.rsync("rsync -a --delete", "rsync-a", exact.WITHOUT_LINKS_AND_XATTRS,
                                     "keeps no hard links, xattrs, ACLs"))
        return contenders

    def floor(self):
        """What the disk answers at least: every entry of the source and of the copy listed and stat-ed,
        by two find walks side by side (as our walkers go through both trees at once)."""
        walk = 'find "$1" -printf "%s %T@\\n" >/dev/null & find "$2" -printf "%s %T@\\n" >/dev/null; wait'
        return Contender(FLOOR, [["sh", "-c", walk, "floor", self.src, self.copies["ours"]]], None, None,
                         note="the floor: no copy")

    def plan(self):
        return [Contender("zephyrcask-cli backup --dry-run --json",
                          [self.cli.command("backup", self.shape.key, "--dry-run", "--json")], None, None)]

    def rsync(self, command_line, copy_name, aspects, note=""):
        copy = self.copies[copy_name]
        command = command_line.split() + [self.src + "/", copy + "/"]
        return Contender(command_line + ", sync -f", synced(command, copy), copy, self.src, aspects, note)

    def restores(self):
        ours, restored, cp_restored = self.copies["ours"], self.copies["restored"], self.copies["cp-restored"]
        return [Contender("zephyrcask-cli restore", [self.cli.restore(self.shape.key + "Restore")], restored, ours),
                Contender("cp -a of the backup, sync -f", synced(["cp", "-a", ours, cp_restored], cp_restored),
                          cp_restored, ours)]

    # ---- one pass of rounds ----

    def run(self, rounds, cold, fresh_rounds):
        """The first fresh_rounds rounds start with a first backup into an absent folder and end with a
        restore; the others run only the repeats, on the copies the rounds before them left. (Removing a
        100,000-file copy costs about as much as making it, so fresh rounds are the dear ones.)"""
        cache = "cold cache" if cold else "warm cache"
        if not cold:
            trees.read_all(self.src)
        tables = {}
        for index in range(rounds):
            started = time.perf_counter()
            fresh = index < fresh_rounds
            if fresh:
                for path in self.copies.values():
                    procs.remove(path)
                procs.flush(self.src)
                if self.targets.plans and not cold:
                    self.time_all(index, cold, self.plan(), tables.setdefault("plan of a first backup", {}))
                self.time_all(index, cold, self.backups(with_cp=True), tables.setdefault("first backup", {}))
            self.time_all(index, cold, self.backups(with_cp=False, with_floor=True),
                          tables.setdefault("unchanged repeat", {}))
            self.change_some()
            self.time_all(index, cold, self.backups(with_cp=False), tables.setdefault("1% changed", {}))
            if not cold:
                self.time_all(index, cold, self.verifies(), tables.setdefault("verify", {}))
            if fresh:
                self.time_all(index, cold, self.restores(), tables.setdefault("restore", {}))
            print("   %s round %d of %d done in %.0f s" % (cache, index + 1, rounds, time.perf_counter() - started),
                  flush=True)
        self.print_tables(tables, cache, cold)
        return tables

    def time_all(self, round_index, cold, contenders, rows):
        for contender in contenders:
            rows.setdefault(contender.program, Row(contender.program, contender.note))
        for contender in in_turn(round_index, contenders):
            # Each starts with nothing left to write back by the one before it: that write-back would
            # slow whoever comes next, and whoever that is alternates from round to round.
            procs.flush(self.src)
            if cold:
                procs.drop_caches()
            rows[contender.program].add(procs.measure(contender.commands, self.cli.env))
        # Checked after all of them ran: with a cold cache the source is then read from disk only once.
        for contender in contenders:
            if contender.copy is not None:
                self.check(contender, rows[contender.program])

    def check(self, contender, row):
        found = exact.compare(contender.original, contender.copy, contender.aspects)
        if found.count:
            row.problems.append("copy not exact: " + found.describe())
            print("   warning: %s left a copy that is not exact: %s" % (contender.program, found.describe()))

    def change_some(self):
        small = self.tree.files[:self.shape.files]
        trees.change_files(self.rng.sample(small, self.changed_count()), self.rng, self.shape)
        procs.flush(self.src)

    def changed_count(self):
        return max(1, round(self.shape.files * CHANGED_SHARE))

    def title(self, key):
        return {"1% changed": "repeat, 1%% changed (%d files)" % self.changed_count(),
                "verify": "verify, reading both trees", "restore": "restore into an absent folder"}.get(key, key)

    def verifies(self):
        ours = self.copies["ours"]
        return [Contender("zephyrcask-cli verify", [self.cli.verify(self.shape.key)], None, None),
                Contender("diff -rq --no-dereference", [["diff", "-rq", "--no-dereference", self.src, ours]],
                          None, None)]

    # ---- the tables ----

    def print_tables(self, tables, cache, cold):
        for key, rows in tables.items():
            ours = next(iter(rows.values()))
            ratios = []
            for program, row in rows.items():
                if row is not ours:
                    peer = program.split(",")[0]
                    summary = "%s, %s, %s: ours / %s" % (key, self.shape.short, cache.split()[0], peer)
                    ratios.append(("ours / " + peer, ours, row, self.target_for(key, program, cold), summary))
            self.report.table("%s: %s, %s" % (self.title(key), self.shape.label, cache), list(rows.values()), ratios)

    def target_for(self, key, program, cold):
        if key == "first backup" and program.startswith("cp -a") and not cold:
            return self.targets.first
        if key == "unchanged repeat" and program == FLOOR and not cold:
            return self.targets.floor
        if not program.startswith("rsync -aHAX"):
            return None
        if key == "unchanged repeat":
            return self.targets.unchanged_cold if cold else self.targets.unchanged
        if key == "1% changed" and not cold:
            return self.targets.changed
        return None
