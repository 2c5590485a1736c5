"""The background analyzer's longest main-loop step with 10^5 measured assets queued (a library read back whole):
against a ceiling of 4 ms, the main-loop budget of a step of the importer, as wall time, as the step's own CPU time
and as the 99.9th percentile of the steps' CPU times (a loaded machine stalls a rare step); and the median step
against the floor, a plain loop that reads what one step must read of as many assets as one step may look at,
taken from memory as the step's are."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
COUNT = 1000 if SMOKE else 100000
CEILING = 0.004


def main():
    entries = benchlib.runs("MediaProcessorsBenchmarks", "^(sAnalyzerSteps|sAnalyzerStepFloor)$")
    steps, floor = entries.get("sAnalyzerSteps", {}), entries.get("sAnalyzerStepFloor")
    floor_seconds = (floor["cpu_time"] * benchlib._TIME_UNITS[floor.get("time_unit", "ns")]) if floor else None
    job = "analyzer step, %d measured assets queued (%s steps)" % (COUNT, "%.0f" % steps.get("steps", 0))
    note = "ceiling: 4 ms, a step's share of a main-loop pass"
    benchlib.row("longest " + job + ", wall", steps.get("longest_step_s"), ceiling=CEILING, note=note)
    benchlib.row("longest " + job + ", CPU", steps.get("longest_step_cpu_s"), ceiling=CEILING, note=note)
    benchlib.row("99.9th percentile " + job + ", CPU", steps.get("step_cpu_p999_s"), ceiling=CEILING, note=note)
    benchlib.row("median " + job + ", CPU", steps.get("step_cpu_median_s"), floor_seconds,
                 reference_name="floor: 256 assets' availability, levels, overview from memory",
                 note="ratio = share of our step that the floor takes")


if __name__ == "__main__":
    main()
