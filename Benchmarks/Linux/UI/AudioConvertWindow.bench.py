"""Importing into a convert window: 10,000 small WAVE files in 1,000 folders (the importer benchmark's generator)
imported into a bare convert session to the end, against the same tree dropped on a shown convert window sorted
by name, offscreen, both in one program run a round, in rounds taken turn by turn (medians of three rounds of
three; goal under 2.0x, wall time); the window's run with no model reset of its list and its longest main-loop
pass under 50 ms, the flushes, rows per flush and paints of the list shown."""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

FOLDERS = 10 if benchlib.SMOKE else 1000
FILES_PER_FOLDER = 10
INTERLEAVED = "--benchmark_enable_random_interleaving=true"


def importer_generator():
    path = os.path.join(os.path.dirname(os.path.dirname(HERE)), "Media Processors", "CMediaAssetImporter.bench.py")
    spec = importlib.util.spec_from_file_location("importer_bench", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.make_folder


def main():
    folder = importer_generator()("convert-%dx%d" % (FOLDERS, FILES_PER_FOLDER), FOLDERS, FILES_PER_FOLDER)
    os.environ["SONARIUM_CONVERT_BENCH_FOLDER"] = folder
    suffix = "/iterations:1/real_time"
    counters = ("model_resets", "layout_changes", "flushes", "rows_per_flush", "list_paints", "assets",
                "longest_pass_ms")

    def one_round():
        # Both imports in one process, three times each in a random order, so that both meet the same load;
        # the median of the three leaves out the costs of whichever comes first in the process.
        entries = benchlib.runs("UIBenchmarks", "^(sImportBareSession|sImportDroppedOnWindow)/",
                                repetitions=1 if benchlib.SMOKE else 3, arguments=(INTERLEAVED,))
        bare = entries.get("sImportBareSession" + suffix)
        shown = entries.get("sImportDroppedOnWindow" + suffix)
        figures = {"bare": benchlib.entry_seconds(bare) if bare else None,
                   "shown": benchlib.entry_seconds(shown) if shown else None}
        for counter in counters:
            figures[counter] = shown.get(counter) if shown else None
        return figures

    figures = benchlib.interleaved(1 if benchlib.SMOKE else 3, one_round)
    files = "{:,}".format(FOLDERS * FILES_PER_FOLDER)
    benchlib.row("convert window: %s files in %d folders dropped on a shown window" % (files, FOLDERS),
                 figures.get("shown"), figures.get("bare"), goal=1 / 2.0,
                 reference_name="a bare convert session, same tree and loop")
    note = ""
    if "flushes" in figures:
        note = "medians: %d model resets, %d layout changes, %d flushes, %.0f rows each, %d list paints, %d rows" % (
            figures["model_resets"], figures["layout_changes"], figures["flushes"], figures["rows_per_flush"],
            figures["list_paints"], figures["assets"])
    longest = figures.get("longest_pass_ms")
    benchlib.row("convert window: longest main-loop pass while importing (median of the rounds)",
                 longest / 1000.0 if longest is not None else None, ceiling=0.050, note=note)
    if figures.get("model_resets"):
        print("convert window: the list's model was reset %d times" % figures["model_resets"])

if __name__ == "__main__":
    main()
