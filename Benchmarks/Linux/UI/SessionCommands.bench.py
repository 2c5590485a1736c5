"""Two requests of the application delegate beside the bare work they come down to, offscreen, in one program run
a round, in rounds taken turn by turn (medians of three rounds of three; wall time):
- 10,000 small WAVE files in 1,000 folders (the importer benchmark's generator, the convert window benchmark's
  tree; names with spaces) dropped as files on a shown convert window, to the import's start, against the same
  paths made into files and added to a bare convert session, its import started: goal within 1.2x;
- the quit of a run whose database of 100,000 assets is modified, no window open, to the end of the main loop,
  against the headless write of the same database: goal within 1.1x, and the longest main-loop pass meanwhile
  under 20 ms."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

FOLDERS = 10 if benchlib.SMOKE else 1000
FILES_PER_FOLDER = 10
ASSETS = 1000 if benchlib.SMOKE else 100000
INTERLEAVED = "--benchmark_enable_random_interleaving=true"
SUFFIX = "/iterations:1/manual_time"


def tree():
    importer = benchlib.load_script(os.path.join(os.path.dirname(os.path.dirname(HERE)), "Media Processors",
                                                 "CMediaAssetImporter.bench.py"))
    return importer.make_folder("convert-%dx%d" % (FOLDERS, FILES_PER_FOLDER), FOLDERS, FILES_PER_FOLDER)


def one_round():
    # All four in one process, three times each in a random order, so that both sides of a row meet the same load.
    entries = benchlib.runs("UIBenchmarks", "^(sDropOnBareSession|sDropOnConvertWindow|sHeadlessDatabaseWrite|"
                            "sQuitWithModifiedDatabase)/", repetitions=1 if benchlib.SMOKE else 3,
                            arguments=(INTERLEAVED,))
    names = {"bare": "sDropOnBareSession", "window": "sDropOnConvertWindow",
             "write": "sHeadlessDatabaseWrite/%d" % ASSETS, "quit": "sQuitWithModifiedDatabase/%d" % ASSETS}
    figures = {}
    for key, name in names.items():
        entry = entries.get(name + SUFFIX)
        figures[key] = benchlib.entry_seconds(entry) if entry else None
    quit_entry = entries.get(names["quit"] + SUFFIX)
    for counter in ("longest_pass_ms", "panel_shows"):
        figures[counter] = quit_entry.get(counter) if quit_entry else None
    return figures


def main():
    os.environ["SONARIUM_SESSION_COMMANDS_BENCH_FOLDER"] = tree()
    figures = benchlib.interleaved(1 if benchlib.SMOKE else 3, one_round)
    files = "{:,}".format(FOLDERS * FILES_PER_FOLDER)
    benchlib.row("delegate: %s files in %d folders dropped on a shown convert window, to the import's start" % (
                 files, FOLDERS), figures.get("window"), figures.get("bare"), goal=1 / 1.2,
                 reference_name="the same paths added to a bare convert session, its import started")
    assets = "{:,}".format(ASSETS)
    benchlib.row("delegate: quit with a modified database of %s assets, to the main loop's end" % assets,
                 figures.get("quit"), figures.get("write"), goal=1 / 1.1,
                 reference_name="the headless write of the same database",
                 note="" if figures.get("panel_shows") is None else
                 "showings of the write's modal progress panel a quit: %d" % figures["panel_shows"])
    longest = figures.get("longest_pass_ms")
    benchlib.row("delegate: longest main-loop pass during that quit (median of the rounds)",
                 longest / 1000.0 if longest is not None else None, ceiling=0.020)


if __name__ == "__main__":
    main()
