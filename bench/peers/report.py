"""The tables and the summary: medians, ratios against their targets, and ok or MISS for each target."""

import statistics
from dataclasses import dataclass, field


@dataclass
class Row:
    """One program in one table: every round's seconds and peak memory, and what was wrong."""
    program: str
    note: str = ""
    seconds: list = field(default_factory=list)
    cpu_seconds: list = field(default_factory=list)
    peaks: list = field(default_factory=list)
    problems: list = field(default_factory=list)

    def add(self, measured):
        self.seconds.append(measured.seconds)
        self.cpu_seconds.append(measured.cpu_seconds)
        self.peaks.append(measured.peak_mib)
        if measured.failed:
            self.problems.append(measured.failed)

    def median(self):
        return statistics.median(self.seconds)

    def median_cpu(self):
        return statistics.median(self.cpu_seconds)

    def peak(self):
        return max(self.peaks) if self.peaks else 0.0

    def sound(self):
        return not self.problems


@dataclass
class Target:
    limit: float
    at_most: bool = True  # a ratio at or under limit; otherwise at or over it

    def met(self, value):
        return value <= self.limit if self.at_most else value >= self.limit

    def describe(self):
        return "%s %g" % ("<=" if self.at_most else ">=", self.limit)


class Report:
    def __init__(self):
        self.verdicts = []  # (what, figure, target, status)

    def verdict(self, what, value, target, figure=None, sound=True):
        """Records a figure against its target; a run that failed or left an inexact copy misses."""
        status = "ok" if target.met(value) and sound else "MISS"
        if not sound:
            status += " (copy not exact or run failed)"
        self.verdicts.append((what, figure or "%.2f" % value, target.describe(), status))
        return status

    def not_run(self, what, target, why):
        self.verdicts.append((what, "-", target.describe(), "not run: " + why))

    def table(self, title, rows, ratios):
        """rows: Row; ratios: (what, ours, theirs, target or None, summary name or None)."""
        rounds = max(len(row.seconds) for row in rows)
        print("\n%s (median of %d round%s)" % (title, rounds, "" if rounds == 1 else "s"))
        print("   %-34s %10s %9s %9s  %s" % ("program", "seconds", "cpu s", "peak MB", "exact"))
        for row in rows:
            print("   %-34s %10.3f %9.3f %9.1f  %s%s" % (row.program, row.median(), row.median_cpu(), row.peak(),
                                                  "yes" if row.sound() else "NO",
                                                  "  (" + row.note + ")" if row.note else ""))
        for what, ours, theirs, target, summary in ratios:
            self.ratio_line(title, what, ours, theirs, target, summary)
        for row in rows:
            for problem in sorted(set(row.problems))[:3]:
                print("   ! %s: %s" % (row.program, problem))

    def ratio_line(self, title, what, ours, theirs, target, summary):
        value = ours.median() / theirs.median()
        line = "   %-34s %10.2f" % (what, value)
        if target is not None:
            status = self.verdict(summary or "%s: %s" % (title, what), value, target, sound=ours.sound())
            line += "   target %s  %s" % (target.describe(), status)
        print(line)

    def print_summary(self):
        print("\nSummary: every target with its figure (ratios are ours / theirs unless stated)")
        width = max((len(what) for what, _, _, _ in self.verdicts), default=10)
        for what, figure, target, status in self.verdicts:
            print("   %-*s %10s  target %-8s %s" % (width, what, figure, target, status))
        misses = sum(1 for verdict in self.verdicts if verdict[3].startswith("MISS"))
        print("   %d of %d targets met, %d missed, %d not run" % (
            sum(1 for verdict in self.verdicts if verdict[3] == "ok"), len(self.verdicts), misses,
            sum(1 for verdict in self.verdicts if verdict[3].startswith("not run"))))
