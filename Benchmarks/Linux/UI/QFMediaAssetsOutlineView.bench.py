"""The asset list over a million assets, shown offscreen with the search window's first-run columns: a new asset
array until its first screen is drawn (unsorted, and sorted by name), a sort by name against ICU sort keys of the
same names made and sorted, a screen of 50 rows drawn, and 1,000 selection records and 1,000 opened containers
restored against std::unordered_set lookups of the rows' keys (and then until the first screen is drawn). Timed in the same program (CPU time: everything
runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

# A smoke run runs the smallest size, whose figures are no measure of the goals.
ROWS = 1000 if benchlib.SMOKE else 1000000


def limit(value):
    return None if benchlib.SMOKE else value


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sAssetList|sSortKeysOfAssetNames|sUnorderedSetLookups)")
    get = lambda name: ours.get("%s/rows:%d" % (name, ROWS))
    sort = get("sAssetListSortByName")
    benchlib.row("asset list: %d assets shown, sort cleared" % ROWS, get("sAssetListSetMediaAssets"), ceiling=limit(0.2))
    benchlib.row("asset list: sort by file name", sort, get("sSortKeysOfAssetNames"), goal=limit(1 / 1.5), ceiling=limit(1.0),
                 reference_name="ICU sort keys made and sorted")
    benchlib.row("asset list: a million assets shown, sorted by file name",
                 get("sAssetListSetMediaAssetsSortedByName"), ceiling=limit(1.0 + 0.2))
    benchlib.row("asset list: a screen of 50 rows drawn", get("sAssetListScreenOfCells"), ceiling=limit(0.008))
    benchlib.row("asset list: 1,000 selected rows and 1,000 containers restored", get("sAssetListRestore"),
                 get("sUnorderedSetLookups"), goal=limit(1 / 3.0), ceiling=limit(0.15),
                 reference_name="std::unordered_set lookups of the rows' keys")
    benchlib.row("asset list: the same restored and the first screen drawn", get("sAssetListRestoreDrawn"),
                 ceiling=limit(0.15 + 0.2))


if __name__ == "__main__":
    main()
