"""A 60-minute audio CD image (12 five-minute tracks, made by the benchmark program once) ripped to 16-bit stereo
AIFF through the CD ripper window on an offscreen window (fed by every event, Qt's events handled after each pass of
the main loop) against the bare CD ripper, in the same program and run (goal: at least 0.95 of its speed). Also the
longest pass of the main loop of each (ceiling 50 ms)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

WINDOW = "sRipThroughTheWindow"
BARE = "sRipWithTheBareRipper"


def main():
    entries = benchlib.runs("UIBenchmarks", "^(%s|%s)/" % (WINDOW, BARE), repetitions=benchlib.LONG_ROUNDS)

    def figure(name, field=None):
        entry = next((entry for run_name, entry in entries.items() if run_name.split("/")[0] == name), None)
        if entry is None or entry.get("error_occurred"):
            return None
        return entry.get(field) if field else benchlib.entry_seconds(entry)

    benchlib.row("a 60-minute CD ripped through the ripper window", figure(WINDOW), figure(BARE), goal=0.95,
                 reference_name="the bare CD ripper")
    for name, what in ((WINDOW, "through the window"), (BARE, "bare ripper")):
        benchlib.row("a 60-minute CD ripped, %s: longest main-loop pass" % what, figure(name, "longest_step_ms"),
                     ceiling=50.0, unit="ms")


if __name__ == "__main__":
    main()
