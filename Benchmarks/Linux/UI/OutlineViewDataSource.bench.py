"""A first delivery of a flat outline of a million rows until its first screen is drawn; a delivery again of a shown flat outline (a thousandth of the rows dropped, as many new, a hundredth selected)
until laid out, against a QStandardItemModel rebuilt with the same rows and selection; a sort by name through the
sort-object message against ICU sort keys of the same names made and sorted. Timed in the same program (CPU time:
everything runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sOutlineFirstDelivery|sOutlineRedelivery|sStandardModelRebuild)")
    # The sorts in a program of their own: after the reference's million QStandardItems its heap is no longer the
    # heap of a program that sorts a list.
    ours.update(benchlib.ours_cpu("UIBenchmarks", "^(sOutlineSortByName|sSortKeysOfNames)"))
    for rows in (10000, 1000000):
        benchlib.row("outline first delivery and first screen, %d rows" % rows,
                     ours.get("sOutlineFirstDelivery/rows:%d" % rows),
                     ceiling=None if benchlib.SMOKE or rows != 1000000 else 0.2)
        benchlib.row("outline delivery again, %d rows" % rows, ours.get("sOutlineRedelivery/rows:%d" % rows),
                     ours.get("sStandardModelRebuild/rows:%d" % rows), goal=10.0 if rows == 1000000 else None,
                     ceiling=None if benchlib.SMOKE or rows != 1000000 else 0.2,
                     reference_name="QStandardItemModel rebuilt with the selection")
        benchlib.row("outline sort by name, %d rows" % rows, ours.get("sOutlineSortByName/rows:%d" % rows),
                     ours.get("sSortKeysOfNames/rows:%d" % rows), goal=0.67 if rows == 1000000 else None,
                     ceiling=None if benchlib.SMOKE or rows != 1000000 else 1.0,
                     reference_name="ICU sort keys made and sorted")


if __name__ == "__main__":
    main()
