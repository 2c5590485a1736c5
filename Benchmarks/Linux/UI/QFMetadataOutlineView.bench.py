"""The metadata outline over every tag family of the application's registry, every category open and a value
specified for every item, sorted by value (ceiling 50 ms), against ICU sort keys of the same value texts made and
sorted with std::sort, in the same program (CPU time: all of it runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sMetadataOutlineSortByValue|sSortKeysOfValueTexts)$")
    benchlib.row("metadata outline: every category open, sorted by value", ours.get("sMetadataOutlineSortByValue"),
                 ours.get("sSortKeysOfValueTexts"), goal=1 / 1.5, ceiling=0.050,
                 reference_name="ICU sort keys of the same texts made and sorted")


if __name__ == "__main__":
    main()
