"""What keeping versions costs a backup: the same repeats of one tree into two copies, one by a database
folder with keep-versions on, the other with it off, taking turns to go first. The copy with versions on
keeps every round's versions, as a person's would."""

import os

from . import exact, procs, trees
from .report import Row, Target
from .scenarios import in_turn
from .zcli import Cli

PROFILE = "Versions"
UNCHANGED_TARGET = Target(1.05)
CHANGED_TARGET = Target(1.15)


class VersionsBench:
    def __init__(self, program, work, shape, report, rng):
        self.shape, self.report, self.rng = shape, report, rng
        self.base = os.path.join(work, "versions")
        self.src = os.path.join(self.base, "src", "tree")
        self.clis, self.copies = {}, {}
        for keep in ("yes", "no"):
            cli = Cli(program, os.path.join(self.base, keep))
            procs.check_call(cli.command("settings", "keep-versions", keep), cli.env)
            cli.add_profile(PROFILE, self.src, os.path.join(self.base, "copy-" + keep))
            self.clis[keep], self.copies[keep] = cli, os.path.join(self.base, "copy-" + keep, "tree")
        self.tree = None

    def run(self, rounds):
        self.tree = trees.generate(self.src, self.shape, self.rng)
        procs.flush(self.src)
        print("\n== versions on against off: %s" % self.tree.describe(), flush=True)
        trees.read_all(self.src)
        for keep, cli in self.clis.items():
            procs.check_call(cli.backup(PROFILE), cli.env)
        tables = {"unchanged repeat": self.rows(), "1% changed": self.rows()}
        changed = max(1, round(self.shape.files * 0.01))
        for index in range(rounds):
            self.time_both(index, tables["unchanged repeat"])
            trees.change_files(self.rng.sample(self.tree.files[:self.shape.files], changed), self.rng, self.shape)
            procs.flush(self.src)
            self.time_both(index, tables["1% changed"])
        procs.remove(self.base)
        for (key, rows), target in zip(tables.items(), (UNCHANGED_TARGET, CHANGED_TARGET)):
            title = "%s with versions on and off: %s, warm cache" % (key, self.shape.label)
            summary = "%s, %s, warm: versions on / off" % (key, self.shape.short)
            on, off = rows.values()
            self.report.table(title, [on, off], [("versions on / off", on, off, target, summary)])

    def rows(self):
        return {keep: Row("zephyrcask-cli backup, keep-versions " + keep) for keep in self.clis}

    def time_both(self, index, rows):
        for keep in in_turn(index, list(self.clis)):
            cli = self.clis[keep]
            rows[keep].add(procs.measure([cli.backup(PROFILE), ["sync", "-f", self.copies[keep]]], cli.env))
        for keep in self.clis:
            found = exact.compare(self.src, self.copies[keep])
            if found.count:
                rows[keep].problems.append("copy not exact: " + found.describe())
