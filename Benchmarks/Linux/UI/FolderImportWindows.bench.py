"""10,000 small WAVE files in 100 folders (the importer benchmark's generator) imported through the database's
folder import with the status window and library notices on the offscreen Qt loop, against the headless folder
import of the same tree, both in one program run a round, in rounds taken turn by turn (medians of five rounds of
three; wall time to the import's end; goal: at most 1.1x), the windowed import's time with the database's save
that follows it, and the longest main-loop pass of each (at most 50 ms)."""

import importlib.util
import os
import sys

BENCHMARKS = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, BENCHMARKS)
import benchlib  # noqa: E402


def importer_generator():
    path = os.path.join(BENCHMARKS, "Media Processors", "CMediaAssetImporter.bench.py")
    spec = importlib.util.spec_from_file_location("importer_bench", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    generator = importer_generator()
    folders, files = (2, 10) if generator.SMOKE else (100, 100)
    tree = generator.make_folder("folder-import-windows-%dx%d" % (folders, files), folders, files)
    os.environ["SONARIUM_FOLDER_IMPORT_WINDOWS_BENCH_FOLDER"] = tree
    home = os.path.join(benchlib.work_dir(), "folder-import-windows-home")
    os.makedirs(home, exist_ok=True)
    for variable, folder in (("HOME", ""), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config")):
        os.environ[variable] = os.path.join(home, folder)
    count = folders * files

    def one_round():
        # Both imports in one process, three times each in a random order, so that both meet the same load;
        # the median of the three leaves out the costs of whichever comes first in the process.
        runs = {name.split("/")[0]: entry for name, entry in benchlib.runs(
                "UIBenchmarks", "^(sImportTreeWithWindows|sImportTreeHeadless)/",
                repetitions=1 if generator.SMOKE else 3,
                arguments=("--benchmark_enable_random_interleaving=true",)).items()}
        figures = {}
        for name, key in (("with the window", "sImportTreeWithWindows"), ("headless", "sImportTreeHeadless")):
            entry = runs.get(key, {})
            if entry.get("assets") != count:
                print("the import %s made %s assets of %d" % (name, entry.get("assets"), count), file=sys.stderr)
            figures[key] = benchlib.entry_seconds(entry) if entry.get("assets") == count else None
            figures[key + " pass"] = entry.get("longestPassMs")
            figures[key + " whole"] = entry.get("wholeMs") / 1000.0 if entry.get("wholeMs") else None
        return figures

    # Five repetitions of one side and then five of the other put the machine's changes of load between the
    # sides (their ratio went from 0.69 to 1.24): rounds taken turn by turn meet the same load.
    figures = benchlib.interleaved(1 if generator.SMOKE else 5, one_round)
    shown_time = figures.get("sImportTreeWithWindows")
    headless_time = figures.get("sImportTreeHeadless")
    benchlib.row("%d small WAVE files in %d folders imported with the status window shown" % (count, folders),
                 shown_time, headless_time, goal=1 / 1.1, reference_name="the same import headless")
    whole = figures.get("sImportTreeWithWindows whole")
    benchlib.row("the same with the database's save after the windowed import (the headless one does not save)",
                 whole, headless_time, reference_name="the same import headless",
                 note="save %.3f s" % (whole - shown_time) if (whole and shown_time) else "")
    benchlib.row("Longest main-loop pass while importing with the window (median of the rounds)",
                 figures.get("sImportTreeWithWindows pass"), ceiling=50, unit="ms")
    benchlib.row("Longest main-loop pass while importing headless (median of the rounds)",
                 figures.get("sImportTreeHeadless pass"), unit="ms")


if __name__ == "__main__":
    main()
