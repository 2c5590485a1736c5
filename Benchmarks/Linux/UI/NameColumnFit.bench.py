"""The master list and the asset list over 100,000 assets, first shown offscreen with the name column fitted to
the names (no width stored) against the same lists with a stored width, timed in the same program (CPU time:
everything runs on the interface thread): the fitted list at most 1.1x the stored one."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

# A smoke run runs the smallest size, whose figures are no measure of the goal.
ASSETS = 1000 if benchlib.SMOKE else 100000
GOAL = 1 / 1.1


def limit(value):
    return None if benchlib.SMOKE else value


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sMasterList|sAssetList)(Fitted|StoredWidth)/")
    get = lambda name: ours.get("%s/assets:%d" % (name, ASSETS))
    for name, title in (("sMasterList", "master list"), ("sAssetList", "asset list")):
        benchlib.row("%s: %d assets first shown, name column fitted" % (title, ASSETS), get(name + "Fitted"),
                     get(name + "StoredWidth"), goal=limit(GOAL), reference_name="the same with a stored width")


if __name__ == "__main__":
    main()
