"""10^5 file records with one integer PCM track each: made, written to their dictionary form and read back, and the
heap one read-back record holds with its track and empty overview (names counted apart). Goal: at most 1 KiB per
record, the base of the budget for a million assets. There is no reference tool: the figures stand alone."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

COUNT = 100000
entry = benchlib.runs("MediaModelBenchmarks", "^sFileRecords/%d$" % COUNT).get("sFileRecords/%d" % COUNT)
if entry is None:
    benchlib.row("10^5 file records: make, to dictionary, back", None, note="benchmark missing")
    sys.exit(1)

seconds = entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
benchlib.row("10^5 file records: make, to dictionary, back (per record)", seconds / COUNT)
benchlib.row("heap per read-back file record with its track, without the name", entry["heapBytesPerRecord"],
             ceiling=1024, unit="B", note="name: %.0f B apart" % entry["nameBytesPerRecord"])
