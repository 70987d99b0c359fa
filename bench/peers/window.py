"""The window's costs, from the two programs built for it: the hand-off to a worker per item
(bench_handoff) and one large item through the window's worker and progress window against the
engine alone (bench_window_item)."""

import json
import os
import statistics
import subprocess

from .report import Target

HANDOFF_TARGET = Target(2.0)  # milliseconds per item
ITEM_TARGET = Target(1.1)


def run_program(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        print("   warning: %s ended with status %d: %s" % (os.path.basename(command[0]), result.returncode,
                                                            result.stderr.strip()[-400:]))
    return result.stdout


def handoff(bin_dir, report):
    program = os.path.join(bin_dir, "bench_handoff")
    what = "window: overhead per item hand-off (ms)"
    if not os.access(program, os.X_OK):
        report.not_run(what, HANDOFF_TARGET, "bench_handoff not built (no GUI)")
        return
    output = run_program([program, "--benchmark_format=json"])
    try:
        result = json.loads(output)["benchmarks"][0]
    except (ValueError, KeyError, IndexError):
        report.not_run(what, HANDOFF_TARGET, "bench_handoff printed no result")
        return
    milliseconds = result["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[result["time_unit"]]
    status = report.verdict(what, milliseconds, HANDOFF_TARGET, figure="%.3f" % milliseconds)
    print("\nwindow: hand-off of an item that does nothing, %d iterations: %.3f ms   target %s  %s" % (
        result["iterations"], milliseconds, HANDOFF_TARGET.describe(), status))


def large_item(bin_dir, files, rounds, report):
    program = os.path.join(bin_dir, "bench_window_item")
    if not os.access(program, os.X_OK):
        report.not_run("window: %d-file item, window / engine" % files, ITEM_TARGET, "bench_window_item not built")
        return
    print("\n== one %d-file item through the window's worker and progress window (offscreen) and through "
          "the engine alone, %d rounds" % (files, rounds), flush=True)
    for line in run_program([program, str(files), str(rounds)]).splitlines():
        case = json.loads(line)
        window, engine = statistics.median(case["window"]), statistics.median(case["engine"])
        what = "window: %d-file item, %s, window / engine" % (files, case["case"])
        status = report.verdict(what, window / engine, ITEM_TARGET)
        print("   %-18s window %.3f s, engine alone %.3f s, ratio %.2f   target %s  %s" % (
            case["case"], window, engine, window / engine, ITEM_TARGET.describe(), status))
