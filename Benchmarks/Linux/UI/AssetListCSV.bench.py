"""The asset list's CSV export: 100,000 assets in 30 columns (twelve text tags with commas, quotes, line breaks and
non-ASCII, some missing, and the search window's first other columns) written to a file, against python3's csv
writer writing the same cells (read from the list's own dump of them) to a file in this process. Goal 2x. CPU
times: the export runs on the interface thread; the unit tests compare the bytes with python's."""

import csv
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

# A smoke run runs the smallest size, whose figures are no measure of the goal.
ROWS = 1000 if benchlib.SMOKE else 100000


def main():
    cells_path = os.path.join(benchlib.work_dir(), "asset-list-csv-cells-%d.txt" % ROWS)
    os.environ["SONARIUM_BENCH_CSV_CELLS"] = cells_path
    ours = benchlib.ours_cpu("UIBenchmarks", "^sAssetListCSVExport/rows:%d$" % ROWS)
    with open(cells_path, encoding="utf-8", newline="") as cells:
        rows = [record.split("\x1f") for record in cells.read().split("\x1e")]
    out_path = os.path.join(benchlib.work_dir(), "asset-list-csv-python-%d.csv" % ROWS)

    def python_csv_writer():
        with open(out_path, "w", encoding="utf-8", newline="") as out:
            csv.writer(out, lineterminator="\n").writerows(rows)

    reference = benchlib.time_call(python_csv_writer, clock=time.process_time)
    note = "%d columns" % len(rows[0])
    benchlib.row("asset list: %d assets exported as CSV" % ROWS, ours.get("sAssetListCSVExport/rows:%d" % ROWS),
                 reference, goal=None if benchlib.SMOKE else 2.0, reference_name="python3 csv.writer, same cells",
                 note=note)


if __name__ == "__main__":
    main()
