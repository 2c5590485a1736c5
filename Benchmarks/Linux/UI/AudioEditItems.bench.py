"""The editor's items on a long take with much markup: the 2-hour 48 kHz stereo 24-bit WAVE of pink noise of the
import's script (ten seconds in a smoke run), made by sox once per run and imported before timing, with 10,000
markers and 10,000 regions (100 of each in a smoke run) spread over it before a window over it is shown offscreen.
The Edit Marker and Select Between Markers submenus filled by the window, each against a bare Qt menu given the same
titles in the same program run (goals within 1.5x); the region properties sheet from its construction to both marker
pop-ups filled, against two bare Qt combo boxes given the same titles (goal within 1.5x); the longest main-loop pass
while a marker is dragged by its name tab across the waveform view at whole-file zoom in ten moves, and while the
hour in the middle is deleted on all channels with the items after it moved (ceilings
20 ms). The fills are medians of seven, taken turn by turn with their bare counterparts; each benchmark opens its
own window once a program run, in rounds of three (medians, wall time)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402


IMPORT = benchlib.load_script(os.path.join(HERE, "AudioEditWindow.bench.py"))
MEASURED = IMPORT.MEASURED
SUFFIX = IMPORT.SUFFIX
ITEMS = 100 if benchlib.SMOKE else 10000
# Each benchmark opens its own window over a fresh import: once a program run, the rounds giving the medians.
REPETITIONS = 1
# The fills' own (ours, bare) counter pairs, by row.
FILLS = (("sItemsSubmenus", "edit_marker", "Edit Marker submenu (one item per marker)", "a bare QMenu"),
         ("sItemsSubmenus", "between_markers", "Select Between Markers submenu (neighbouring pairs)", "a bare QMenu"),
         ("sItemsRegionSheet", "sheet", "region properties sheet to both marker pop-ups filled",
          "two bare QComboBox::addItems"))
PASSES = (("sItemsMarkerDrag", "marker dragged across the waveform view at whole-file zoom"),
          ("sItemsDelete", "delete of the middle %d s on all channels, the items after it moved"
           % (IMPORT.SECONDS // 2)))


def ours_round():
    entries = benchlib.runs("UIBenchmarks", "^sItems", repetitions=REPETITIONS, arguments=(IMPORT.INTERLEAVED,))
    figures = {}
    for benchmark, counter, _, _ in FILLS:
        entry = entries.get(benchmark + SUFFIX)
        for name in (counter + "_ms", counter + "_bare_ms"):
            figures[name] = entry.get(name) if entry else None
    for benchmark, _ in PASSES:
        entry = entries.get(benchmark + SUFFIX)
        figures[benchmark] = entry.get("longest_pass_ms") if entry else None
    for benchmark, counter in (("sItemsMarkerDrag", "longest_step_ms"), ("sItemsDelete", "progress_refreshes")):
        entry = entries.get(benchmark + SUFFIX)
        figures[counter] = entry.get(counter) if entry else None
    return figures


def seconds(milliseconds):
    return milliseconds / 1000.0 if milliseconds is not None else None


def report(figures):
    for _, counter, what, reference in FILLS:
        benchlib.row("editor: %s, %d markers in %d s" % (what, ITEMS, IMPORT.SECONDS),
                     seconds(figures.get(counter + "_ms")), seconds(figures.get(counter + "_bare_ms")),
                     goal=1 / 1.5 if MEASURED else None, reference_name=reference + " of the same titles, same run")
    step = figures.get("longest_step_ms")
    refreshes = figures.get("progress_refreshes")
    notes = {"sItemsMarkerDrag": "longest step with its pointer event: %.1f ms" % step if step is not None else "",
             "sItemsDelete": "progress sheet refreshes: %d" % refreshes if refreshes is not None else ""}
    for benchmark, what in PASSES:
        benchlib.row("editor: longest main-loop pass, %s, %d markers and %d regions" % (what, ITEMS, ITEMS),
                     seconds(figures.get(benchmark)), ceiling=0.020 if MEASURED else None,
                     note=notes.get(benchmark, ""))


def main():
    path = IMPORT.make_input()
    os.environ["SONARIUM_EDIT_WINDOW_BENCH_INPUT"] = path
    try:
        figures = benchlib.interleaved(IMPORT.ROUNDS, ours_round)
    finally:
        # Two hours of it are too large to keep between runs.
        os.remove(path)
    report(figures)


if __name__ == "__main__":
    main()
