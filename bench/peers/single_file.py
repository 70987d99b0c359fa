"""One large file: its first backup against dd with O_DIRECT (and cp -a), and verify against cmp reading
the same two files, both with a warm cache (dd's direct reads and writes bypass it by design)."""

import os

from . import exact, procs, trees
from .report import Row, Target
from .scenarios import Contender, in_turn, synced

PROFILE = "OneFile"
DD_BLOCK = "16M"
COPY_TARGET = Target(1.3)
VERIFY_TARGET = Target(0.9, at_most=False)


class SingleFileBench:
    def __init__(self, cli, work, mib, report, rng):
        self.cli, self.mib, self.report = cli, mib, report
        base = os.path.join(work, "one-file")
        self.src = os.path.join(base, "src", "folder")
        self.ours = os.path.join(base, "ours", "folder")
        self.cp_copy = os.path.join(base, "cp", "folder")
        self.dd_copy = os.path.join(base, "dd", "one.bin")
        os.makedirs(os.path.dirname(self.cp_copy))
        os.makedirs(os.path.dirname(self.dd_copy))
        self.src_file = trees.single_big_file(self.src, mib, rng)
        procs.flush(self.src)
        cli.add_profile(PROFILE, self.src, os.path.dirname(self.ours))
        print("\n== one file of %d MiB (%s)" % (mib, "the large size" if mib >= 4096 else
                                                 "4096 MiB with --large"), flush=True)

    def contenders(self):
        dd = ["dd", "if=" + self.src_file, "of=" + self.dd_copy, "bs=" + DD_BLOCK, "iflag=direct",
              "oflag=direct", "conv=fsync", "status=none"]
        return [Contender("zephyrcask-cli backup", [self.cli.backup(PROFILE)], self.ours, self.src),
                Contender("dd O_DIRECT bs=%s conv=fsync" % DD_BLOCK, [dd], self.dd_copy, self.src_file,
                          exact.CONTENTS_ONLY, "contents only"),
                Contender("cp -a, sync -f", synced(["cp", "-a", self.src, self.cp_copy], self.cp_copy),
                          self.cp_copy, self.src)]

    def run(self, rounds):
        trees.read_all(self.src)
        contenders = self.contenders()
        rows = {contender.program: Row(contender.program, contender.note) for contender in contenders}
        for index in range(rounds):
            for contender in contenders:
                procs.remove(contender.copy)
            procs.flush(os.path.dirname(self.src))
            for contender in in_turn(index, contenders):
                rows[contender.program].add(procs.measure(contender.commands, self.cli.env))
                found = exact.compare(contender.original, contender.copy, contender.aspects)
                if found.count:
                    rows[contender.program].problems.append("copy not exact: " + found.describe())
        ours, dd, cp = rows.values()
        self.report.table("first backup of one %d MiB file, warm cache" % self.mib, [ours, dd, cp],
                          [("ours / dd O_DIRECT", ours, dd, COPY_TARGET, self.copy_target_name()),
                           ("ours / cp -a", ours, cp, None, None)])
        self.verify(rounds)

    def copy_target_name(self):
        if self.mib >= 4096:
            return "one 4 GiB file: ours / dd O_DIRECT (wall time)"
        return "one %d MiB file (4 GiB with --large): ours / dd O_DIRECT" % self.mib

    def verify(self, rounds):
        # The copy from the last round is whole; both programs read it and the source from the cache.
        trees.read_all(self.src)
        trees.read_all(self.ours)
        contenders = [Contender("zephyrcask-cli verify", [self.cli.verify(PROFILE)], None, None),
                      Contender("cmp", [["cmp", self.src_file, os.path.join(self.ours, "one.bin")]], None, None)]
        rows = {contender.program: Row(contender.program) for contender in contenders}
        for index in range(rounds):
            for contender in in_turn(index, contenders):
                rows[contender.program].add(procs.measure(contender.commands, self.cli.env))
        ours, cmp = rows.values()
        speed = cmp.median() / ours.median()
        self.report.table("verify of one %d MiB file and its copy, warm cache" % self.mib, [ours, cmp], [])
        mib_per_second = 2 * self.mib / ours.median()
        status = self.report.verdict("verify: speed as a share of cmp's (%d MiB file)" % self.mib, speed,
                                     VERIFY_TARGET, sound=ours.sound() and cmp.sound())
        print("   %-34s %10.2f   target %s  %s   (verify reads %.0f MiB/s)" % (
            "speed: cmp seconds / ours", speed, VERIFY_TARGET.describe(), status, mib_per_second))
