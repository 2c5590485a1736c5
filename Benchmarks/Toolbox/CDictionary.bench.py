"""Dictionary lookups against the standard library's hash map of UTF-8 strings, timed in the same benchmark
program over the same keys and values."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours("ToolboxBenchmarks", "^sLookUp")
    for count in (100, 1000, 10000):
        benchlib.row("CDictionary lookup of each of %d keys" % count, ours.get("sLookUp/%d" % count),
                     ours.get("sLookUpReference/%d" % count), goal=0.33 if count == 100 else None,
                     reference_name="std::unordered_map<std::string>")


if __name__ == "__main__":
    main()
