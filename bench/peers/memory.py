"""Memory targets from the tree runs: the peak at a million files, and the bytes each entry of the
largest folder costs, over a baseline taken from a tiny tree."""

import os

from . import procs, trees
from .report import Target

MILLION_TARGET = Target(16.0)  # MB
FLAT_MILLION_TARGET = Target(32.0)  # MB, for a backup, a verify and a first backup's plan as JSON
PER_ENTRY_TARGET = Target(64.0)  # bytes
BASELINE_SHAPE = trees.Shape("tiny", "200 files (memory baseline)", "baseline", 200, (4,), 100, 4096)
OURS = "zephyrcask-cli backup"
FLAT_MILLION_WHAT = "memory at 1,000,000 files in one folder: backup, verify, --dry-run --json (peak MB)"
BACKUP_TABLES = ("first backup", "unchanged repeat", "1% changed")


def baseline_peak(cli, work, rng, rounds=3):
    """Our largest peak over first backups and repeats of a tree too small to need memory of its own."""
    src = os.path.join(work, BASELINE_SHAPE.key, "src", "tree")
    copy_folder = os.path.join(work, BASELINE_SHAPE.key, "ours")
    trees.generate(src, BASELINE_SHAPE, rng)
    cli.add_profile("Baseline", src, copy_folder)
    peaks = []
    for _ in range(rounds):
        procs.remove(os.path.join(copy_folder, "tree"))
        for _ in range(2):
            peaks.append(procs.measure([cli.backup("Baseline")], cli.env).peak_mib)
    return max(peaks)


def ours_peaks(tables):
    """Our peak in each of a tree's backup tables, and whether every one of those runs was sound."""
    rows = {key: rows[OURS] for key, rows in tables.items() if key in BACKUP_TABLES}
    return {key: row.peak() for key, row in rows.items()}, all(row.sound() for row in rows.values())


def report_million(report, tables):
    peaks, sound = ours_peaks(tables)
    peak = max(peaks.values())
    status = report.verdict("memory at 1,000,000 files (peak MB)", peak, MILLION_TARGET, figure="%.1f" % peak,
                            sound=sound)
    print("\nmemory at 1,000,000 files: peak %.1f MB (%s)   target %s  %s" % (
        peak, ", ".join("%s %.1f" % item for item in peaks.items()), MILLION_TARGET.describe(), status))


def report_per_entry(report, tables, baseline_mib, entries):
    """The largest of the backups' peaks counts; each one is shown."""
    peaks, sound = ours_peaks(tables)
    per_entry = {key: max(0.0, peak - baseline_mib) * 1048576 / entries for key, peak in peaks.items()}
    worst = max(per_entry.values())
    status = report.verdict("memory per entry of the largest folder (bytes)", worst, PER_ENTRY_TARGET,
                            figure="%.0f" % worst, sound=sound)
    print("\nmemory per entry of a %d-entry folder, (peak - baseline %.1f MB) / entries: %s   target %s  %s" % (
        entries, baseline_mib, ", ".join("%s %.0f bytes" % item for item in per_entry.items()),
        PER_ENTRY_TARGET.describe(), status))


def million_not_run(report, why):
    report.not_run("memory at 1,000,000 files (peak MB)", MILLION_TARGET, why)


def report_flat_million(report, tables):
    """Every run of ours counts: the backups, the verify and the plan."""
    peaks = {key: next(iter(rows.values())).peak() for key, rows in tables.items()}
    sound = all(next(iter(rows.values())).sound() for rows in tables.values())
    peak = max(peaks.values())
    status = report.verdict(FLAT_MILLION_WHAT, peak, FLAT_MILLION_TARGET, figure="%.1f" % peak, sound=sound)
    print("\nmemory at 1,000,000 files in one folder: peak %.1f MB (%s)   target %s  %s" % (
        peak, ", ".join("%s %.1f" % item for item in peaks.items()), FLAT_MILLION_TARGET.describe(), status))


def flat_million_not_run(report, why):
    report.not_run(FLAT_MILLION_WHAT, FLAT_MILLION_TARGET, why)
