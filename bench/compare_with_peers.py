#!/usr/bin/env python3
"""zephyrcask-cli beside programs doing the same work: backups and restores against cp -a and rsync,
one large file against dd with O_DIRECT, verify against cmp, the cost of keeping versions (keep-versions
on against off), the memory of a plan as JSON, and the window's costs. Prints a table per case with the ratios ours / theirs and, at the end, every target with
its figure and ok or MISS.
Figures to read, never a pass/fail: the exit status is 0 whatever the figures say.

Usage: compare_with_peers.py [BIN_DIR] [--large] [--rounds N] [--cold-rounds N] [--cold-all] [--scale F]
                             [--parts trees versions exclusions ssh file plan window]
BIN_DIR holds zephyrcask-cli and the bench_* programs (default build-bench/bin). --large (or BENCH_LARGE=1)
adds 100,000 nested files, 1,000,000 files and a 4 GiB file; the default run takes about a quarter of an
hour on two cores. Cold-cache rounds need root (they drop the page cache) and are skipped otherwise.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
from peers import exclusions, memory, plan, procs, single_file, ssh, trees, versions, window
from peers.report import Report, Target
from peers.scenarios import TreeBench, TreeTargets
from peers.zcli import Cli

NESTED_TARGETS = TreeTargets(first=Target(0.85), unchanged=Target(0.35), changed=Target(0.5),
                             unchanged_cold=Target(0.6), floor=Target(1.3))
FLAT_TARGETS = TreeTargets(first=Target(1.0), unchanged=Target(0.35), changed=Target(0.75),
                           unchanged_cold=Target(0.6))
MILLION_TARGETS = TreeTargets(first=Target(0.75), unchanged=Target(0.35), changed=Target(0.5),
                              unchanged_cold=Target(0.6))
FLAT_MILLION_TARGETS = TreeTargets(first=Target(0.85), unchanged=Target(0.5), changed=Target(0.6), plans=True)

# (shape, targets, warm rounds, of them with a first backup and a restore, cold rounds, only with --large)
TREES = [
    (trees.Shape("tree20k", "20,000 files in nested folders", "20k nested", 20000, (10, 9, 10), 100, 16384, 3, 64),
     NESTED_TARGETS, 3, 3, 2, False),
    (trees.Shape("flat100k", "100,000 files in one folder", "100k flat", 100000, (), 0, 4096), FLAT_TARGETS, 2, 1, 1,
     False),
    (trees.Shape("tree100k", "100,000 files in nested folders", "100k nested", 100000, (10, 10, 20), 100, 8192),
     NESTED_TARGETS, 3, 2, 2, True),
    (trees.Shape("tree1m", "1,000,000 files in nested folders", "1M nested", 1000000, (10, 10, 100), 0, 4096),
     MILLION_TARGETS, 2, 1, 1, True),
    (trees.Shape("flat1m", "1,000,000 files in one folder", "1M flat", 1000000, (), 0, 4096), FLAT_MILLION_TARGETS,
     1, 1, 0, True),
]
FLAT_KEY, MILLION_KEY, FLAT_MILLION_KEY = "flat100k", "tree1m", "flat1m"
ONE_FILE_MIB, ONE_FILE_LARGE_MIB = 1024, 4096
WINDOW_ITEM_FILES = 100000
PARTS = ("trees", "versions", "exclusions", "ssh", "file", "plan", "window")
VERSIONS_ROUNDS = 5
TOOLS = ("cp", "rsync", "sync", "rm", "diff", "dd", "cmp", procs.TIME)


def parse_arguments():
    script_dir = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bin_dir", nargs="?", default=os.path.join(script_dir, "..", "build-bench", "bin"))
    parser.add_argument("--large", action="store_true", default=os.environ.get("BENCH_LARGE", "") not in ("", "0"),
                        help="add 100,000 nested files, 1,000,000 files and a 4 GiB file")
    parser.add_argument("--rounds", type=int,
                        help="warm-cache rounds of every tree, each with a first backup and a restore (default 3 at "
                             "20,000 files, 2 with 1 first backup for the flat folder)")
    parser.add_argument("--cold-rounds", type=int, help="cold-cache rounds of every tree (0 for none)")
    parser.add_argument("--cold-all", action="store_true",
                        help="first backups and restores with a cold cache too, not only the repeats (as --large)")
    parser.add_argument("--scale", type=float, default=1.0, help="file counts times this, for a quick try")
    parser.add_argument("--parts", nargs="+", choices=PARTS, default=list(PARTS))
    parser.add_argument("--shapes", nargs="+", choices=[tree[0].key for tree in TREES],
                        help="only these trees of the trees part (those marked large still need --large)")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    cli = os.path.abspath(os.path.join(arguments.bin_dir, "zephyrcask-cli"))
    if not os.access(cli, os.X_OK):
        print("compare_with_peers: no zephyrcask-cli in %s" % arguments.bin_dir)
        return 0
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("compare_with_peers: not installed: %s (scripts/install-deps.sh bench)" % " ".join(missing))
        return 0
    # One folder for every copy, so that all of them write to the same file system.
    work = tempfile.mkdtemp(prefix="zc-peers-", dir=os.environ.get("TMPDIR") or "/tmp")
    signal.signal(signal.SIGTERM, lambda signum, _frame: sys.exit(128 + signum))
    signal.signal(signal.SIGHUP, lambda signum, _frame: sys.exit(128 + signum))
    try:
        measure(arguments, cli, work)
    except KeyboardInterrupt:
        print("compare_with_peers: interrupted")
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        subprocess.run(["rm", "-rf", "--", work])
    return 0


def measure(arguments, cli_program, work):
    started = time.perf_counter()
    cold = procs.can_drop_caches()
    print("machine: %d cores, load average %.2f %.2f %.2f; work folder %s; cold-cache rounds: %s" % (
        os.cpu_count(), *os.getloadavg(), work, cold_rounds_note(arguments, cold)))
    print("each program's peak MB is the largest resident size of any one of its processes")
    report = Report()
    cli = Cli(cli_program, work)
    rng = random.Random(20240601)
    if "trees" in arguments.parts:
        run_trees(arguments, cli, work, report, rng, cold)
    if "versions" in arguments.parts:
        shape = TREES[0][0]
        versions.VersionsBench(cli_program, work, shape, report, rng).run(arguments.rounds or VERSIONS_ROUNDS)
    if "exclusions" in arguments.parts:
        cache_files = max(1000, int(exclusions.CACHE_FILES * arguments.scale))
        exclusions.ExclusionBench(cli_program, work, TREES[0][0], report, rng, cache_files).run(arguments.rounds or 3)
    if "ssh" in arguments.parts:
        ssh.SshBench(cli_program, work, TREES[0][0], report, rng).run(arguments.rounds or 3)
    if "file" in arguments.parts:
        mib = ONE_FILE_LARGE_MIB if arguments.large else ONE_FILE_MIB
        single_file.SingleFileBench(cli, work, max(64, int(mib * arguments.scale)), report, rng).run(
            arguments.rounds or 3)
    if "plan" in arguments.parts:
        plan.PlanBench(cli, work, max(1000, int(plan.FILES * arguments.scale)), report).run(arguments.rounds or 3)
    if "window" in arguments.parts:
        window.handoff(arguments.bin_dir, report)
        window.large_item(arguments.bin_dir, max(1000, int(WINDOW_ITEM_FILES * arguments.scale)),
                          arguments.rounds or 3, report)
    report.print_summary()
    print("load average at the end %.2f %.2f %.2f; %.0f s in all" % (*os.getloadavg(),
                                                                    time.perf_counter() - started))


def cold_rounds_note(arguments, cold):
    if not cold:
        return "skipped (dropping the page cache needs root)"
    if arguments.cold_all or arguments.large:
        return "every run"
    return "the repeats (first backups and restores too with --cold-all or --large)"


def run_trees(arguments, cli, work, report, rng, cold):
    baseline = memory.baseline_peak(cli, work, rng)
    print("memory baseline: zephyrcask-cli backup of %s peaks at %.1f MB" % (memory.BASELINE_SHAPE.label,
                                                                           baseline))
    ran = set()
    for shape, targets, warm_rounds, fresh_rounds, cold_rounds, large_only in TREES:
        if (large_only and not arguments.large) or (arguments.shapes and shape.key not in arguments.shapes):
            continue
        ran.add(shape.key)
        if arguments.scale != 1.0:
            shape.files = max(100, int(shape.files * arguments.scale))
            shape.label += " (scaled to %d)" % shape.files
        bench = TreeBench(cli, work, shape, targets, report, rng)
        bench.make_source()
        if arguments.rounds:
            warm_rounds = fresh_rounds = arguments.rounds
        tables = bench.run(warm_rounds, cold=False, fresh_rounds=fresh_rounds)
        if shape.key == FLAT_KEY:
            memory.report_per_entry(report, tables, baseline, len(os.listdir(bench.src)))
        if shape.key == MILLION_KEY:
            memory.report_million(report, tables)
        if shape.key == FLAT_MILLION_KEY:
            memory.report_flat_million(report, tables)
        rounds = cold_rounds if arguments.cold_rounds is None else arguments.cold_rounds
        if cold and rounds > 0:
            bench.run(rounds, cold=True, fresh_rounds=rounds if arguments.cold_all or arguments.large else 0)
        procs.remove(os.path.dirname(bench.src))
        for path in bench.copies.values():
            procs.remove(path)
    why = "needs --large (BENCH_LARGE=1)" if not arguments.large else "left out by --shapes"
    if MILLION_KEY not in ran:
        memory.million_not_run(report, why)
    if FLAT_MILLION_KEY not in ran:
        memory.flat_million_not_run(report, why)
    for key_of_shape, short, targets in ((MILLION_KEY, "1M nested", MILLION_TARGETS),
                                         (FLAT_MILLION_KEY, "1M flat", FLAT_MILLION_TARGETS)):
        if key_of_shape in ran:
            continue
        for key, target, peer in (("first backup", targets.first, "cp -a"),
                                  ("unchanged repeat", targets.unchanged, "rsync -aHAX --delete"),
                                  ("1% changed", targets.changed, "rsync -aHAX --delete")):
            report.not_run("%s, %s, warm: ours / %s" % (key, short, peer), target, why)


if __name__ == "__main__":
    sys.exit(main())
