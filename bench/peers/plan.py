"""The plan of a first backup of a folder of new files (backup --dry-run): its peak memory as JSON,
written as the walk goes, against the text plan's and against rsync's own dry run listing the same
changes (rsync -ani)."""

import os

from . import procs
from .report import Row, Target
from .scenarios import in_turn

PROFILE = "Plan"
FILES = 100000
# Neither plan holds its changes, so the JSON one costs what the text one costs.
MEMORY_TARGET = Target(1.1)


class PlanBench:
    def __init__(self, cli, work, files, report):
        self.cli, self.files, self.report = cli, files, report
        self.base = os.path.join(work, "plan")
        self.src = os.path.join(self.base, "src", "flat")
        copies = os.path.join(self.base, "copies")
        os.makedirs(self.src)
        # Empty files: the plan's cost is in the names, and the set-up stays quick.
        for index in range(files):
            open(os.path.join(self.src, "file%07d.dat" % index), "wb").close()
        cli.add_profile(PROFILE, self.src, copies)
        self.rsync_copy = os.path.join(copies, "rsync")
        print("\n== plan of a first backup: %s new files in one folder" % format(files, ","), flush=True)

    def contenders(self):
        plan = self.cli.command("backup", PROFILE, "--dry-run")
        return [("zephyrcask-cli --dry-run --json", plan + ["--json"]),
                ("zephyrcask-cli --dry-run", plan),
                ("rsync -ani --delete", ["rsync", "-ani", "--delete", self.src + "/", self.rsync_copy + "/"])]

    def run(self, rounds):
        contenders = self.contenders()
        rows = {program: Row(program) for program, _ in contenders}
        for index in range(rounds):
            for program, command in in_turn(index, contenders):
                rows[program].add(procs.measure([command], self.cli.env))
        procs.remove(self.base)
        json_plan, text_plan, rsync = rows.values()
        self.report.table("plan of a first backup of %s new files in one folder, warm cache" % format(self.files, ","),
                          [json_plan, text_plan, rsync], [])
        ratio = json_plan.peak() / text_plan.peak()
        what = "plan as JSON, %s new files: peak MB / the text plan's" % format(self.files, ",")
        status = self.report.verdict(what, ratio, MEMORY_TARGET, sound=json_plan.sound() and text_plan.sound())
        print("   %-34s %10.2f   target %s  %s   (JSON plan %.1f MB, rsync -ani %.1f MB)" % (
            "peak MB: JSON plan / text plan", ratio, MEMORY_TARGET.describe(), status, json_plan.peak(),
            rsync.peak()))
