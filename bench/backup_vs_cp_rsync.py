#!/usr/bin/env python3
"""Wall-clock times of zephyrcask-cli backup and restore beside cp -a and rsync -a.

Usage: backup_vs_cp_rsync.py [BIN_DIR]   (BIN_DIR holds zephyrcask-cli; default build-bench/bin)

Environment: ZC_BENCH_ROUNDS (5), ZC_BENCH_FILES (20000 small files), ZC_BENCH_BIG_MIB (64, size of
each of the 3 big files). Figures to read: the targets are printed, never enforced.
"""

import os
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROUNDS = max(1, int(os.environ.get("ZC_BENCH_ROUNDS", "5")))
SMALL_FILES = max(1, int(os.environ.get("ZC_BENCH_FILES", "20000")))
BIG_MIB = max(1, int(os.environ.get("ZC_BENCH_BIG_MIB", "64")))
BIG_FILES = 3
CHANGED_SHARE = 0.01
MIN_SMALL, MAX_SMALL = 100, 16 * 1024
# 10 + 10*9 + 10*9*10 = 1000 folders, three levels deep.
FANOUT = (10, 9, 10)
SLOT_COUNT = 20


# ---- database files (little-endian archive format) ----

def archive_int(value):
    return struct.pack("<i", value)


def archive_string(value):
    data = os.fsencode(value)
    if len(data) < 255:
        return bytes([len(data)]) + data
    if len(data) <= 0xFFFD:
        return b"\xff" + struct.pack("<H", len(data)) + data
    raise ValueError("path too long for this benchmark: " + value)


def write_database(folder, profiles):
    """profiles: list of (name, [(from, to), ...]), put in slots 0, 1, ..."""
    os.makedirs(folder, exist_ok=True)
    catalogue = bytearray()
    now = time.localtime()
    for slot in range(SLOT_COUNT):
        if slot < len(profiles):
            name = profiles[slot][0]
            stamp = (now.tm_mon, now.tm_mday, now.tm_year, now.tm_hour, now.tm_min, now.tm_sec)
        else:
            name, stamp = "", (0, 0, 0, 0, 0, 0)
        catalogue += archive_string(name)
        for value in stamp:
            catalogue += archive_int(value)
        catalogue += archive_string("")
    with open(os.path.join(folder, "Zephyrcask10.dat"), "wb") as out:
        out.write(catalogue)
    for slot, (_, items) in enumerate(profiles):
        data = bytearray(archive_int(len(items)))
        for source, destination in items:
            data += archive_string(source) + archive_string(destination)
        with open(os.path.join(folder, "ZCprofile%d.dat" % slot), "wb") as out:
            out.write(data)
    with open(os.path.join(folder, "ZCLog.dat"), "wb") as out:
        out.write(archive_int(0))


# ---- source tree ----

def generate_tree(root, rng):
    folders = []
    for a in range(FANOUT[0]):
        top = os.path.join(root, "dir%02d" % a)
        folders.append(top)
        for b in range(FANOUT[1]):
            middle = os.path.join(top, "sub%02d" % b)
            folders.append(middle)
            for c in range(FANOUT[2]):
                folders.append(os.path.join(middle, "leaf%02d" % c))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    small = []
    for index in range(SMALL_FILES):
        path = os.path.join(rng.choice(folders), "file%05d.dat" % index)
        with open(path, "wb") as out:
            out.write(os.urandom(rng.randint(MIN_SMALL, MAX_SMALL)))
        small.append(path)
    chunk = 4 * 1024 * 1024
    for index in range(BIG_FILES):
        with open(os.path.join(root, "big%d.bin" % index), "wb") as out:
            for _ in range(BIG_MIB * 1024 * 1024 // chunk):
                out.write(os.urandom(chunk))
            out.write(os.urandom(BIG_MIB * 1024 * 1024 % chunk))
    return len(folders), small


def read_all(root):
    # Reading every file once leaves the source in the page cache for every contender alike.
    for folder, _, names in os.walk(root):
        for name in names:
            with open(os.path.join(folder, name), "rb") as source:
                while source.read(1 << 20):
                    pass


def change_files(paths, rng):
    for path in paths:
        with open(path, "wb") as out:
            out.write(os.urandom(rng.randint(MIN_SMALL, MAX_SMALL)))


# ---- running and timing ----

def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        print("   warning: %s ended with status %d: %s" % (
            what, result.returncode, result.stderr.decode(errors="replace").strip()[:500]))
    return result


def timed(*commands):
    """Wall-clock seconds for the commands run one after the other."""
    start = time.perf_counter()
    for command in commands:
        run(command, os.path.basename(command[0]))
    return time.perf_counter() - start


def flush(path):
    # Untimed: write-back left by set-up work (removals, changed sources) is charged to nobody.
    run(["sync", "-f", path], "sync -f")


def remove(path):
    if os.path.lexists(path):
        run(["rm", "-rf", "--", path], "rm -rf")


def check_exact(source, copy, when):
    result = run(["rsync", "-a", "--dry-run", "--itemize-changes", "--delete", source + "/", copy + "/"],
                 "rsync --dry-run")
    lines = result.stdout.decode(errors="replace").splitlines()
    if lines:
        print("   warning: %s is not an exact copy %s (%d differences), e.g.: %s" % (
            copy, when, len(lines), "; ".join(lines[:3])))


def seconds(value):
    return "%.2f s" % value if value >= 0.1 else "%.3f s" % value


def report(case, ours, other_name, other, target=None):
    ours_median, other_median = statistics.median(ours), statistics.median(other)
    line = "%s: zephyrcask %s, %s %s, ratio %.2f" % (
        case, seconds(ours_median), other_name, seconds(other_median), ours_median / other_median)
    if target is not None:
        line += " (target <= %g)" % target
    print(line)


def in_turn(round_index, contenders):
    # Whoever goes first alternates from round to round, so neither side always runs on a colder machine.
    return contenders if round_index % 2 == 0 else list(reversed(contenders))


def main():
    script_dir = os.path.dirname(os.path.abspath(__file__))
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(script_dir, "..", "build-bench", "bin")
    cli = os.path.abspath(os.path.join(bin_dir, "zephyrcask-cli"))
    if not os.access(cli, os.X_OK):
        print("backup_vs_cp_rsync: no zephyrcask-cli in %s" % bin_dir)
        return 1
    for tool in ("cp", "rsync", "sync", "rm", "diff"):
        if shutil.which(tool) is None:
            print("backup_vs_cp_rsync: %s is not installed" % tool)
            return 1

    # One folder for every copy, so all of them write to the same file system.
    work = tempfile.mkdtemp(prefix="zc-bench-", dir=os.environ.get("TMPDIR") or "/tmp")

    def stop(signum, _frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        return measure(cli, work)
    except KeyboardInterrupt:
        print("backup_vs_cp_rsync: interrupted")
        return 130
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        subprocess.run(["rm", "-rf", "--", work])


def measure(cli, work):
    src = os.path.join(work, "src", "tree")
    ours = os.path.join(work, "ours", "tree")
    cp_copy = os.path.join(work, "cp", "tree")
    rsync_copy = os.path.join(work, "rsync", "tree")
    restored = os.path.join(work, "restored", "tree")
    cp_restored = os.path.join(work, "cp-restored", "tree")
    database = os.path.join(work, "db")
    for path in (src, ours, cp_copy, rsync_copy, restored, cp_restored):
        os.makedirs(os.path.dirname(path), exist_ok=True)

    rng = random.Random(20240601)
    started = time.perf_counter()
    folder_count, small = generate_tree(src, rng)
    flush(src)
    read_all(src)
    total_mib = sum(os.path.getsize(p) for p in small) / 1048576 + BIG_FILES * BIG_MIB
    print("source: %d small files (%d..%d bytes) in %d folders, %d files of %d MiB, %.0f MiB in all; "
          "made in %.1f s; %d rounds; work folder %s" % (
              len(small), MIN_SMALL, MAX_SMALL, folder_count, BIG_FILES, BIG_MIB, total_mib,
              time.perf_counter() - started, ROUNDS, work))

    # The restore runs a second profile whose original (from path) is a fresh, absent folder and whose
    # copy is the backup just made, so it must copy everything back, as cp -a of that backup does.
    write_database(database, [("Bench", [(src, ours)]), ("BenchRestore", [(restored, ours)])])
    backup = [cli, "--database", database, "backup", "Bench"]
    restore = [cli, "--database", database, "restore", "BenchRestore", "--yes"]

    verify = [cli, "--database", database, "verify", "Bench"]
    times = {key: [] for key in ("first-ours", "first-cp", "first-rsync", "same-ours", "same-rsync",
                                 "changed-ours", "changed-rsync", "verify-ours", "verify-diff", "restore-ours",
                                 "restore-cp")}
    changed_count = max(1, round(len(small) * CHANGED_SHARE))
    for round_index in range(ROUNDS):
        # a. First backup into an absent destination.
        for destination in (ours, cp_copy, rsync_copy):
            remove(destination)
        flush(work)
        first = {
            "first-ours": lambda: timed(backup),
            "first-cp": lambda: timed(["cp", "-a", src, cp_copy], ["sync", "-f", cp_copy]),
            "first-rsync": lambda: timed(["rsync", "-a", src + "/", rsync_copy + "/"], ["sync", "-f", rsync_copy]),
        }
        for key in in_turn(round_index, list(first)):
            times[key].append(first[key]())
        check_exact(src, ours, "after the first backup")

        # b. Repeat with nothing changed, each against its own complete copy.
        same = {
            "same-ours": lambda: timed(backup),
            "same-rsync": lambda: timed(["rsync", "-a", "--delete", src + "/", rsync_copy + "/"],
                                        ["sync", "-f", rsync_copy]),
        }
        for key in in_turn(round_index, list(same)):
            times[key].append(same[key]())

        # c. Repeat after 1% of the small files got new content and a new time; both see the same change.
        change_files(rng.sample(small, changed_count), rng)
        flush(src)
        changed = {
            "changed-ours": lambda: timed(backup),
            "changed-rsync": lambda: timed(["rsync", "-a", "--delete", src + "/", rsync_copy + "/"],
                                           ["sync", "-f", rsync_copy]),
        }
        for key in in_turn(round_index, list(changed)):
            times[key].append(changed[key]())
        check_exact(src, ours, "after the repeat backup with changes")

        # d. Reading both trees whole to compare them, with a warm cache: verify against diff -r.
        checks = {
            "verify-ours": lambda: timed(verify),
            "verify-diff": lambda: timed(["diff", "-rq", "--no-dereference", src, ours]),
        }
        for key in in_turn(round_index, list(checks)):
            times[key].append(checks[key]())

        # e. Restore of the whole backup into a fresh original, against cp -a of that same backup.
        remove(restored)
        remove(cp_restored)
        flush(work)
        restores = {
            "restore-ours": lambda: timed(restore),
            "restore-cp": lambda: timed(["cp", "-a", ours, cp_restored], ["sync", "-f", cp_restored]),
        }
        for key in in_turn(round_index, list(restores)):
            times[key].append(restores[key]())
        check_exact(ours, restored, "after the restore")

    report("first backup", times["first-ours"], "cp -a", times["first-cp"], 1.1)
    report("first backup", times["first-ours"], "rsync -a", times["first-rsync"])
    report("repeat, unchanged", times["same-ours"], "rsync -a --delete", times["same-rsync"], 0.5)
    report("repeat, 1%% changed (%d files)" % changed_count, times["changed-ours"], "rsync -a --delete",
           times["changed-rsync"], 0.5)
    report("verify, warm cache", times["verify-ours"], "diff -rq", times["verify-diff"])
    report("restore", times["restore-ours"], "cp -a", times["restore-cp"])
    print("each round, in seconds:")
    for key, values in times.items():
        print("   %-14s %s" % (key, " ".join("%.3f" % value for value in values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
