"""A screen of 40 rows by 4 columns of the two-button cell painted by a shown list against Qt's own delegate painting
the same rows with an icon and text, in the same program (CPU time: painting runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sTwoButtonCellsScreen|sQtDelegateScreen)$")
    benchlib.row("screen of 40 x 4 two-button cells painted", ours.get("sTwoButtonCellsScreen"),
                 ours.get("sQtDelegateScreen"), reference_name="Qt's delegate, icon and text")


if __name__ == "__main__":
    main()
