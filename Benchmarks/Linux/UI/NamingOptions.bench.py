"""The naming sheet: a sheet of 30 rows over every family of the type menus opened, laid out and painted (ceiling
50 ms), and a type menu's largest family submenu filled on its first show (ceiling 16 ms) against a plain QMenu
filled with the same titles and represented objects, in the same program (CPU time: all of it runs on the interface
thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sNamingSheetOpen|sTypeMenuFirstShow|sPlainMenuFill)$")
    benchlib.row("naming sheet of 30 rows opened", ours.get("sNamingSheetOpen"), ceiling=0.050)
    benchlib.row("type menu's largest family filled on first show", ours.get("sTypeMenuFirstShow"),
                 ours.get("sPlainMenuFill"), goal=1 / 1.5, ceiling=0.016,
                 reference_name="a plain QMenu filled with the same items")


if __name__ == "__main__":
    main()
