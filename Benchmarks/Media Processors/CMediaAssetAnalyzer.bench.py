"""The background analyzer's longest main-loop step with 10^5 measured assets queued (a library read back whole):
against a ceiling of 4 ms, the main-loop budget of a step of the importer, and against the floor, a plain loop
that reads what one step must read of as many assets as one step may look at."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
COUNT = 1000 if SMOKE else 100000


def main():
    entries = benchlib.runs("MediaProcessorsBenchmarks", "^(sAnalyzerSteps|sAnalyzerStepFloor)$")
    steps, floor = entries.get("sAnalyzerSteps"), entries.get("sAnalyzerStepFloor")
    longest = steps.get("longest_step_s") if steps else None
    floor_seconds = (floor["real_time"] * benchlib._TIME_UNITS[floor.get("time_unit", "ns")]) if floor else None
    job = "longest analyzer step, %d measured assets queued (%s steps)" % (
        COUNT, "%.0f" % steps["steps"] if steps else "?")
    benchlib.row(job, longest, ceiling=0.004, note="ceiling: 4 ms, a step's share of a main-loop pass")
    benchlib.row(job, longest, floor_seconds, reference_name="floor: 256 assets' availability, levels, overview",
                 note="ratio = share of our step that the floor takes")


if __name__ == "__main__":
    main()
