"""The editor's working file on one hour of 48 kHz stereo Float32 (one minute in a smoke run), all in the same run
of our benchmark program: (1) written through writeAudioData with its overviews against the same bytes written to
a plain file with CFileX::write (goal: at least 0.5), with the heap the file holds once scrolled through (goal:
under 64 MiB; its overviews lie mapped apart); (2) 2,000 columns of getMinMaxSample over the whole hour and over
32,000 frames (16 a column) against min and max read through getSamplePointer windows over the same ranges (goals:
100 and 1); (3) 1,000 random cuts and pastes, each against 1/1000 of one copy of the whole sound in memory (timed
on a tenth of it, times ten; goal: 1)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
JOB = "1 min" if SMOKE else "1 h"
# The document's own ceiling (CAudioEditActionDocument.bench.py), which the working file is a part of.
HEAP_CEILING = 64 << 20


def seconds(entry):
    if entry is None:
        return None
    return entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]


def main():
    entries = benchlib.runs("MediaFilesBenchmarks",
                            "sEditFileWriteHour|sPlainWriteHour|sOverviewColumns|sWindowColumns|sCutsAndPastes|"
                            "sCopyTenthOfSound")
    write = entries.get("sEditFileWriteHour/iterations:1")
    benchlib.row(JOB + " of 48 kHz stereo written with overviews", seconds(write),
                 seconds(entries.get("sPlainWriteHour/iterations:1")), goal=0.5,
                 reference_name="CFileX::write of the same bytes")
    if write is not None:
        benchlib.row(JOB + " of 48 kHz stereo: heap held once written and scrolled through",
                     write.get("heap_growth_bytes"), ceiling=HEAP_CEILING, unit="B",
                     note="its overviews' %.0f MB mapped apart" % (write["overviewBytes"] / 1e6))
    benchlib.row("2,000 min/max columns over " + JOB, seconds(entries.get("sOverviewColumns/1")),
                 seconds(entries.get("sWindowColumns/1")), goal=100.0,
                 reference_name="min/max over getSamplePointer windows")
    benchlib.row("2,000 min/max columns of 16 frames", seconds(entries.get("sOverviewColumns/0")),
                 seconds(entries.get("sWindowColumns/0")), goal=1.0,
                 reference_name="min/max over getSamplePointer windows")
    edits = seconds(entries.get("sCutsAndPastes"))
    copy = seconds(entries.get("sCopyTenthOfSound"))
    benchlib.row("one cut or paste on " + JOB, edits / 1000 if edits else None,
                 copy * 10 / 1000 if copy else None, goal=1.0,
                 reference_name="1/1000 of one in-memory copy of the sound")


if __name__ == "__main__":
    main()
