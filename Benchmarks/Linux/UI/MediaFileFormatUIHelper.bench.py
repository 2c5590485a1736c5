"""The format chooser switched through every writable file type (codec, bit-depth, sample-rate and channel pop-ups
refilled, the codecs' settings procedures run) against appending the same items to four plain QMenus. Timed in the
same program (CPU time: everything runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sFileTypeChanged|sPlainMenusAppend)$")
    benchlib.row("format chooser through every writable file type", ours.get("sFileTypeChanged"),
                 ours.get("sPlainMenusAppend"), goal=1 / 1.5, ceiling=0.005,
                 reference_name="the same items appended to plain QMenus")


if __name__ == "__main__":
    main()
