"""A delivery again of a shown flat outline (a thousandth of the rows dropped, as many new, a hundredth selected)
until laid out, against a QStandardItemModel rebuilt with the same rows and selection, timed in the same program
(CPU time: both run on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sOutlineRedelivery|sStandardModelRebuild)")
    for rows in (10000, 1000000):
        benchlib.row("outline delivery again, %d rows" % rows, ours.get("sOutlineRedelivery/rows:%d" % rows),
                     ours.get("sStandardModelRebuild/rows:%d" % rows), goal=10.0 if rows == 1000000 else None,
                     reference_name="QStandardItemModel rebuilt with the selection")


if __name__ == "__main__":
    main()
