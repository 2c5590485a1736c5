"""The metadata import windows. A chosen 200-column table, its saved choices over every tag family, to the painted
identification window (ceiling 100 ms), and its first column menu built and shown (ceiling a frame, 16 ms); CPU
time, all of it on the interface thread. 100,000 rows matched by file name into 100,000 assets from the
confirmation's answer to the run's end with the progress window shown offscreen, against the bare job over the same
table on the same main loop, in the same run (goal 0.95x, wall time), its longest main-loop pass under 50 ms."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

FRAME = 0.016


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sIdentifyFields200Columns|sFirstColumnMenu)$")
    benchlib.row("metadata identification: 200-column table chosen to painted window",
                 ours.get("sIdentifyFields200Columns"), ceiling=0.100)
    benchlib.row("metadata identification: first column menu built and shown", ours.get("sFirstColumnMenu"),
                 ceiling=FRAME)
    # The two sides' rounds taken in turn, so that a change in the machine's load slows both alike; a run of a
    # quarter of a second varies by a fifth from round to round, so the median is of more rounds than elsewhere.
    entries = benchlib.runs("UIBenchmarks", "^(sImportThroughProgressWindow|sImportBareJob)/",
                            repetitions=1 if benchlib.SMOKE else 21,
                            arguments=("--benchmark_enable_random_interleaving=true",))
    suffix = "/iterations:1/real_time"
    shown = entries.get("sImportThroughProgressWindow" + suffix)
    bare = entries.get("sImportBareJob" + suffix)
    rows = "1,000" if benchlib.SMOKE else "100,000"
    benchlib.row("metadata import: %s rows into %s assets through the progress window" % (rows, rows),
                 benchlib.entry_seconds(shown) if shown else None, benchlib.entry_seconds(bare) if bare else None,
                 goal=0.95, reference_name="the bare job, same table and loop")
    benchlib.row("metadata import: longest main-loop pass with the windows",
                 shown["longest_pass_ms"] / 1000.0 if shown else None, ceiling=0.050,
                 note="%d assets updated" % shown["assets_updated"] if shown else "")


if __name__ == "__main__":
    main()
