"""The generic view of the LV2 effects (swh's, under /usr/lib/lv2), offscreen, in one program run a round (medians;
wall time):
- every installed swh effect's view, from the plug-in's openEditor into a plug-in container of a shown window to
  its first paint: the slowest effect's mean under 30 ms, and all of them together within 2x of instantiating and
  freeing the same effects bare through lilv (instantiated, every port connected, activated, deactivated and
  freed, as swh's effects need) in the same run;
- 1,000 moves of the amplifier's slider, one a pass of the main loop, in the settings window while its preview
  plays on the null device at real-time pace: the longest pass of the main loop at most 20 ms, and no underrun
  counted by the player's output unit (a slice the device asked for and the reader had not filled)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

SUFFIX = "/manual_time"
NAMES = {
    "views": "sOpenGenericViews" + SUFFIX,
    "bare": "sInstantiateBare" + SUFFIX,
    "moves": "sSliderMovesWhilePreviewing/iterations:1" + SUFFIX,
}
INTERLEAVED = "--benchmark_enable_random_interleaving=true"


def ours():
    # All in one process, each repeated in a random order, so that both sides of a row meet the same load.
    entries = benchlib.runs("UIBenchmarks", "^(%s)$" % "|".join(NAMES.values()),
                            repetitions=1 if benchlib.SMOKE else 3, arguments=(INTERLEAVED,))
    return {key: entries.get(name) for key, name in NAMES.items()}


def counter(entry, name):
    return entry.get(name) if entry else None


def main():
    entries = ours()
    views, bare, moves = entries["views"], entries["bare"], entries["moves"]
    count = counter(views, "plugins")
    effects = "%d swh effects" % count if count else "the swh effects"
    slowest = (" (slowest: %s)" % views.get("label")) if views and views.get("label") else ""
    benchlib.row("LV2 generic view: each of %s opened into a shown container to its first paint, slowest" % effects,
                 counter(views, "slowest"), ceiling=0.030, note=slowest.strip())
    benchlib.row("LV2 generic view: %s opened to their first paints, together" % effects,
                 benchlib.entry_seconds(views) if views else None,
                 benchlib.entry_seconds(bare) if bare else None, goal=0.5,
                 reference_name="the same effects instantiated, connected, activated and freed through lilv")
    count = counter(moves, "moves")
    job = "LV2 generic view: %s amplifier slider moves while the preview plays on the null device" % (
        "{:,}".format(int(count)) if count else "the")
    benchlib.row(job + ", longest main-loop pass", counter(moves, "longest_pass"), ceiling=0.020)
    benchlib.row(job + ", underruns", counter(moves, "underruns"), ceiling=0, unit="underruns")


if __name__ == "__main__":
    main()
