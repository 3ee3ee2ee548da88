#!/usr/bin/python3
"""Fade timing figure: how the splash's and the main window's fade steps spread
over time at the X server, from a pupil's sign-in to the first task, recorded by
the server itself. Reports, per fade, the median over the rounds of the steps,
the distinct server times they were carried out at (steps held back and sent in
a burst share one) and the span in milliseconds; optionally with CPU load
running beside it:

    dbus-run-session -- /usr/bin/python3 bench/e2e/fade_timing.py BUILD_DIR SOURCE_DIR \
        [ROUNDS] [LOAD_WORKERS]
"""

import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import e2e  # noqa: E402
import harness  # noqa: E402

FADES = (("splash", "Chemarin"), ("main window", e2e.MAIN_X_TITLE))


def one_round(build_dir, source_dir, n, workers):
    s = harness.Session(f"fade{n}", build_dir, source_dir, desktop="watched")
    load = None
    try:
        s.table = harness.element_table(source_dir)
        s.install_program()
        s.start()
        s.write_settings(e2e.SMALL_SELECTION)
        if workers:
            load = subprocess.Popen(["stress-ng", "--cpu", str(workers), "--timeout", "300"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.launch()
        e2e.sign_in(s, *e2e.PUPIL)
        s.wait_window(e2e.MAIN, timeout=120)
        figures = {}
        for what, title in FADES:
            e2e.fade_levels(s, title, what)  # waits for the fade's end
            times = [t for t, _ in s.watcher.requests.opacity(title)]
            figures[what] = (len(times), len(set(times)), times[-1] - times[0])
        return figures
    finally:
        if load is not None:
            load.terminate()
            load.wait()
        s.stop()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build_dir, source_dir = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    workers = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    results = [one_round(build_dir, source_dir, n, workers) for n in range(rounds)]
    print(f"fade timing, {rounds} rounds, {workers} load workers (medians):")
    for what, _ in FADES:
        steps, stamps, span = (statistics.median(r[what][i] for r in results)
                               for i in range(3))
        print(f"  {what}: {steps:g} steps at {stamps:g} distinct server times over {span:g} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
