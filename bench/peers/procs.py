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
    peak_mib: float  # the largest resident size of any one process the commands ran
    failed: str = ""  # what went wrong, empty when every command ended with status 0


def run_one(command, env=None):
    """(exit status, peak resident KiB, the end of stderr) of one command, its output discarded."""
    with tempfile.NamedTemporaryFile() as peak, tempfile.TemporaryFile() as errors:
        # GNU time forks from its own small process: a child forked from this big Python would carry
        # Python's resident size into its peak. Its figure covers the children the command waited for.
        status = subprocess.run([TIME, "-f", "%M", "-o", peak.name, "--", *command], stdout=subprocess.DEVNULL,
                                stderr=errors, env=env).returncode
        errors.seek(0)
        text = errors.read().decode(errors="replace").strip()
        kib = peak_kib(peak.read().decode(errors="replace"))
    return status, kib, text[-400:]


def peak_kib(time_output):
    # For a command that failed, GNU time writes a status line before the figure.
    lines = time_output.split()
    return int(lines[-1]) if lines and lines[-1].isdigit() else 0


def measure(commands, env=None):
    """Wall-clock seconds and peak memory of the commands run one after the other."""
    peak_kib, failed = 0, ""
    start = time.perf_counter()
    for command in commands:
        status, kib, errors = run_one(command, env)
        peak_kib = max(peak_kib, kib)
        if status != 0 and not failed:
            failed = "%s ended with status %d: %s" % (os.path.basename(command[0]), status, errors)
    return Measured(time.perf_counter() - start, peak_kib / 1024, failed)


def check_call(command, env=None):
    """Runs a set-up command; its failure ends the benchmark with its message."""
    status, _, errors = run_one(command, env)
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
