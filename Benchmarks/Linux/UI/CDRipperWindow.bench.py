"""A 60-minute audio CD image (12 five-minute tracks named "Bench", made once by the benchmark program in the work
folder) ripped to 16-bit stereo AIFF through the CD ripper window on an offscreen window (fed by every event, Qt's
events handled after each pass of the main loop) against the bare CD ripper, in the same run, the two taking turns
round by round (goal: at least 0.95 of the bare ripper's speed). Also the longest pass of the main loop of each
(ceiling 50 ms)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

WINDOW = "sRipThroughTheWindow"
BARE = "sRipWithTheBareRipper"


def ours(name):
    entries = benchlib.runs("UIBenchmarks", "^%s/" % name, repetitions=1)
    entry = next((entry for run_name, entry in entries.items() if run_name.split("/")[0] == name), None)
    if entry is None or entry.get("error_occurred"):
        return {name: None, name + " pass": None}
    return {name: benchlib.entry_seconds(entry), name + " pass": entry.get("longest_step_ms")}


def main():
    os.environ["SONARIUM_CD_WINDOW_BENCH_FOLDER"] = os.path.join(
        benchlib.work_dir(), "cd-window-%s" % ("smoke" if benchlib.SMOKE else "60-minutes"))
    figures = benchlib.interleaved(benchlib.ROUNDS, lambda: ours(WINDOW), lambda: ours(BARE))
    note = "%d rounds, load %.1f" % (benchlib.ROUNDS, os.getloadavg()[0])
    benchlib.row("a 60-minute CD ripped through the ripper window", figures.get(WINDOW), figures.get(BARE), goal=0.95,
                 reference_name="the bare CD ripper", note=note)
    for name, what in ((WINDOW, "through the window"), (BARE, "bare ripper")):
        benchlib.row("a 60-minute CD ripped, %s: longest main-loop pass" % what, figures.get(name + " pass"),
                     ceiling=50.0, unit="ms")


if __name__ == "__main__":
    main()
