"""Running the programs under test: wall time and peak memory of each, the page cache, clean-up."""

import os
import subprocess
import tempfile
import time
from dataclasses import dataclass

DROP_CACHES = "/proc/sys/vm/drop_caches"
TIME = "/usr/bin/time"


@dataclass
class Measured:
    seconds: float
    cpu_seconds: float  # user and system time of the commands and the children they waited for
    peak_mib: float  # the largest resident size of any one process the commands ran
    failed: str = ""  # what went wrong, empty when every command ended with status 0


def run_one(command, env=None):
    """(exit status, peak resident KiB, CPU seconds, the end of stderr) of one command, its output
    discarded."""
    with tempfile.NamedTemporaryFile() as peak, tempfile.TemporaryFile() as errors:
        # GNU time forks from its own small process: a child forked from this big Python would carry
        # Python's resident size into its peak. Its figure covers the children the command waited for.
        status = subprocess.run([TIME, "-f", "%M %U %S", "-o", peak.name, "--", *command], stdout=subprocess.DEVNULL,
                                stderr=errors, env=env).returncode
        errors.seek(0)
        text = errors.read().decode(errors="replace").strip()
        kib, cpu = peak_and_cpu(peak.read().decode(errors="replace"))
    return status, kib, cpu, text[-400:]


def peak_and_cpu(time_output):
    # For a command that failed, GNU time writes a status line before the figures.
    try:
        kib, user, system = time_output.strip().splitlines()[-1].split()
        return int(kib), float(user) + float(system)
    except (IndexError, ValueError):
        return 0, 0.0


def measure(commands, env=None):
    """Wall-clock seconds and peak memory of the commands run one after the other."""
    peak_kib, cpu_seconds, failed = 0, 0.0, ""
    start = time.perf_counter()
    for command in commands:
        status, kib, cpu, errors = run_one(command, env)
        peak_kib = max(peak_kib, kib)
        cpu_seconds += cpu
        if status != 0 and not failed:
            failed = "%s ended with status %d: %s" % (os.path.basename(command[0]), status, errors)
    return Measured(time.perf_counter() - start, cpu_seconds, peak_kib / 1024, failed)


def check_call(command, env=None):
    """Runs a set-up command; its failure ends the benchmark with its message."""
    status, _, _, errors = run_one(command, env)
    if status != 0:
        raise RuntimeError("%s ended with status %d: %s" % (" ".join(command), status, errors))


def flush(path):
    # Untimed: write-back left by set-up work (removals, changed sources) is charged to nobody.
    run_one(["sync", "-f", path])


def remove(path):
    if os.path.lexists(path):
        run_one(["rm", "-rf", "--", path])


def can_drop_caches():
    return os.geteuid() == 0 and drop_caches()


def drop_caches():
    """Empties the page cache, dentries and inodes after writing back what is dirty; False if not allowed."""
    os.sync()
    try:
        with open(DROP_CACHES, "w") as control:
            control.write("3\n")
        return True
    except OSError:
        return False
