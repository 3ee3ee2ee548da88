#!/usr/bin/python3
"""Whole-run figure: a pupil takes the default 26-task test in the real program,
driven by xdotool on Xvfb. Reports the total time from start to exit and the
program's peak memory, medians over a few rounds, each round in a session bus
of its own:

    /usr/bin/python3 bench/e2e/whole_run.py BUILD_DIR SOURCE_DIR [ROUNDS]
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import e2e  # noqa: E402
import harness  # noqa: E402


def one_round(build_dir, source_dir, n):
    s = harness.Session(f"bench{n}", build_dir, source_dir)
    try:
        s.table = harness.element_table(source_dir)
        s.install_program()
        s.start()
        mem_file = os.path.join(s.tmp, "peak")
        began = time.monotonic()
        s.launch(wrapper=("/usr/bin/time", "-f", "%M", "-o", mem_file))
        e2e.take_test(s, 26)
        elapsed = time.monotonic() - began
        with open(mem_file) as f:
            peak_kib = int(f.read().split()[-1])
        header, rows = harness.results_csv(build_dir, os.path.join(s.folder, "Results.sum"))
        assert rows and rows[0][5:8] == ["26", "26", "12"], rows
        return elapsed, peak_kib
    finally:
        s.stop()


def main():
    if sys.argv[1] == "--one":
        t, m = one_round(sys.argv[2], sys.argv[3], 0)
        print(f"{t} {m}")
        return
    build_dir, source_dir = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    times, peaks = [], []
    for r in range(rounds):
        out = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                              "--one", build_dir, source_dir], check=True, capture_output=True,
                             text=True).stdout.split()
        t, m = float(out[-2]), int(out[-1])
        times.append(t)
        peaks.append(m)
        print(f"round {r + 1}: {t:.1f} s, peak {m} KiB", flush=True)
    print(f"median whole run (26 tasks, typed by xdotool): {statistics.median(times):.1f} s; "
          f"median peak memory: {statistics.median(peaks)} KiB")


if __name__ == "__main__":
    main()
