"""Identifying 1,000 small AU files through the registry, against opening each and reading its headers with
read(2) in the same run (goal: at least half as fast)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402


def main():
    figures = benchlib.ours("MediaFilesBenchmarks", "sAUIdentify|sAUReadHeaders")
    benchlib.row("Identifying 1,000 small AU files", figures.get("sAUIdentify"), figures.get("sAUReadHeaders"),
                 goal=0.5, reference_name="open and read the 28-byte header (read(2))")


if __name__ == "__main__":
    main()
