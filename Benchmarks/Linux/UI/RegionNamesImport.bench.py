"""Importing region names: field 3 of a 100,000-line tab-separated file of 5 fields a line, read and split whole
by the auto-region controls (ceiling 300 ms), against python3's csv.reader(delimiter="\\t") taking the same field
from the same file in this process. Goal 1x. CPU times: the import runs on the interface thread."""

import csv
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

# A smoke run runs the smallest size, whose figures are no measure of the goal.
LINES = 1000 if benchlib.SMOKE else 100000


def main():
    folder = os.path.join(benchlib.work_dir(), "region-names")
    os.makedirs(folder, exist_ok=True)
    os.environ["SONARIUM_BENCH_FOLDER"] = folder
    name = "sRegionNamesImport/lines:%d" % LINES
    ours = benchlib.ours_cpu("UIBenchmarks", "^%s$" % name)
    path = os.path.join(folder, "region-names-%d.txt" % LINES)

    def python_csv_reader():
        with open(path, encoding="utf-8", newline="") as names_file:
            names = [fields[2] for fields in csv.reader(names_file, delimiter="\t") if len(fields) > 2 and fields[2]]
        assert len(names) == LINES

    reference = benchlib.time_call(python_csv_reader, clock=time.process_time)
    benchlib.row("region names: field 3 of %d lines imported" % LINES, ours.get(name), reference,
                 goal=None if benchlib.SMOKE else 1.0, ceiling=None if benchlib.SMOKE else 0.300,
                 reference_name="python3 csv.reader, same field")


if __name__ == "__main__":
    main()
