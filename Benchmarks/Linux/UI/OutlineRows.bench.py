"""Every tenth row of a shown flat outline selected by a caller that loops over the rows: the rows counted, each
tenth one's item asked for by its row, the selection made and the items' rows asked for back, the rows walked afresh
after a layout; against the same selection made from the model's own indexes, which asks the view nothing. Timed
in the same program (CPU time: everything runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

# A smoke run runs the smallest size, whose figures are no measure of the goals.
ROWS = 10000 if benchlib.SMOKE else 1000000


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sOutlineSelectEveryTenthRow|sModelIndexesSelectEveryTenthRow)")
    benchlib.row("outline: every tenth row of %d selected through its rows" % ROWS,
                 ours.get("sOutlineSelectEveryTenthRow/rows:%d" % ROWS),
                 ours.get("sModelIndexesSelectEveryTenthRow/rows:%d" % ROWS),
                 goal=None if benchlib.SMOKE else 0.4, ceiling=None if benchlib.SMOKE else 0.2,
                 reference_name="the same selection from the model's indexes")


if __name__ == "__main__":
    main()
