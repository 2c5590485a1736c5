"""The generic interface of the VST effects, offscreen, over the tests' effects, in one program run a round
(medians; wall time):
- Parameters2000 (2,000 parameters) from the plug-in's openEditor into a plug-in container of a shown window to the
  first paint of its view: under 300 ms, and within 1.5x of a bare QScrollArea of 2,000 rows of the same three
  widgets holding the same texts put into the same container until first painted;
- a program change in that view until every row shows the program's values: under 50 ms, and within 1.5x of the
  6,000 dispatcher calls and the text sets done bare on the bare view's rows;
- Automating (automating a parameter from a thread of its own at 1 kHz) shown for 5 s: the longest pass of the
  main loop at most 20 ms."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

SUFFIX = "/manual_time"
NAMES = {
    "open": "sOpenParameters2000" + SUFFIX,
    "bare open": "sBareRows2000" + SUFFIX,
    "program": "sProgramChange" + SUFFIX,
    "bare program": "sBareProgramChange" + SUFFIX,
    "automating": "sAutomating/iterations:1" + SUFFIX,
}
INTERLEAVED = "--benchmark_enable_random_interleaving=true"


def ours():
    # All in one process, each repeated in a random order, so that both sides of a row meet the same load.
    entries = benchlib.runs("UIBenchmarks", "^(%s)$" % "|".join(NAMES.values()),
                            repetitions=1 if benchlib.SMOKE else 3, arguments=(INTERLEAVED,))
    return {key: entries.get(name) for key, name in NAMES.items()}


def seconds(entry):
    return benchlib.entry_seconds(entry) if entry else None


def main():
    entries = ours()
    benchlib.row("VST generic view: 2,000 parameters opened to the first paint", seconds(entries["open"]),
                 seconds(entries["bare open"]), goal=1 / 1.5, ceiling=0.300,
                 reference_name="a bare QScrollArea of 2,000 rows of the same widgets and texts")
    benchlib.row("VST generic view: a program change refreshing 2,000 rows", seconds(entries["program"]),
                 seconds(entries["bare program"]), goal=1 / 1.5, ceiling=0.050,
                 reference_name="the 6,000 dispatcher calls and text sets done bare")
    automating = entries["automating"]
    shown = automating.get("seconds") if automating else None
    benchlib.row("VST generic view: an effect automating at 1 kHz shown for %s s, longest main-loop pass" %
                 ("%g" % shown if shown else "5"), automating.get("longest_pass") if automating else None,
                 ceiling=0.020)


if __name__ == "__main__":
    main()
