"""Identifying 1,000 small SD2 files through the registry, against opening each data file for its size and
reading its resource-fork companion with read(2) in the same run (goal: at least half as fast)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402


def main():
    figures = benchlib.ours("MediaFilesBenchmarks", "sSD2Identify|sSD2ReadHeaders")
    benchlib.row("Identifying 1,000 small SD2 files", figures.get("sSD2Identify"), figures.get("sSD2ReadHeaders"),
                 goal=0.5, reference_name="open the data file, read the companion (read(2))")


if __name__ == "__main__":
    main()
