"""Importing into a convert window: 10,000 small WAVE files in 1,000 folders (the importer benchmark's generator)
imported into a bare convert session to the end, against the same tree dropped on a shown convert window sorted
by name, offscreen, in the same run (goal under 2.0x, wall time); the window's run with no model reset of its list
and its longest main-loop pass under 50 ms, the rows per insertion shown."""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

FOLDERS = 10 if benchlib.SMOKE else 1000
FILES_PER_FOLDER = 10


def importer_generator():
    path = os.path.join(os.path.dirname(os.path.dirname(HERE)), "Media Processors", "CMediaAssetImporter.bench.py")
    spec = importlib.util.spec_from_file_location("importer_bench", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.make_folder


def main():
    folder = importer_generator()("convert-%dx%d" % (FOLDERS, FILES_PER_FOLDER), FOLDERS, FILES_PER_FOLDER)
    os.environ["SONARIUM_CONVERT_BENCH_FOLDER"] = folder
    entries = benchlib.runs("UIBenchmarks", "^(sImportBareSession|sImportDroppedOnWindow)/",
                            repetitions=benchlib.LONG_ROUNDS)
    suffix = "/iterations:1/real_time"
    bare = entries.get("sImportBareSession" + suffix)
    shown = entries.get("sImportDroppedOnWindow" + suffix)
    files = "{:,}".format(FOLDERS * FILES_PER_FOLDER)
    benchlib.row("convert window: %s files in %d folders dropped on a shown window" % (files, FOLDERS),
                 benchlib.entry_seconds(shown) if shown else None, benchlib.entry_seconds(bare) if bare else None,
                 goal=2.0, reference_name="a bare convert session, same tree and loop")
    note = ""
    if shown:
        note = "%d model resets, %d layout changes, %d row insertions, %.1f rows each, %d rows" % (
            shown["model_resets"], shown["layout_changes"], shown["row_insertions"], shown["rows_per_insertion"],
            shown["assets"])
    benchlib.row("convert window: longest main-loop pass while importing",
                 shown["longest_pass_ms"] / 1000.0 if shown else None, ceiling=0.050, note=note)
    if shown and shown["model_resets"] != 0:
        print("convert window: the list's model was reset %d times" % shown["model_resets"])


if __name__ == "__main__":
    main()
