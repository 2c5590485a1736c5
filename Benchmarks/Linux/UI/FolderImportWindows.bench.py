"""10,000 small WAVE files in 100 folders (the importer benchmark's generator) imported through the database's
folder import with the status window and library notices on the offscreen Qt loop, against the headless folder
import of the same tree, in the same program and run (wall time; goal: at most 1.1x), and the longest main-loop
pass of each (at most 50 ms)."""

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
    runs = {name.split("/")[0]: entry for name, entry in
            benchlib.runs("UIBenchmarks", "^(sImportTreeWithWindows|sImportTreeHeadless)/", repetitions=5).items()}
    shown = runs.get("sImportTreeWithWindows", {})
    headless = runs.get("sImportTreeHeadless", {})
    count = folders * files
    shown_time = benchlib.entry_seconds(shown) if shown else None
    headless_time = benchlib.entry_seconds(headless) if headless else None
    for name, entry in (("with the window", shown), ("headless", headless)):
        if entry.get("assets") != count:
            print("the import %s made %s assets of %d" % (name, entry.get("assets"), count), file=sys.stderr)
            shown_time = None
    benchlib.row("%d small WAVE files in %d folders imported with the status window shown" % (count, folders),
                 shown_time, headless_time, goal=1 / 1.1, reference_name="the same import headless")
    benchlib.row("Longest main-loop pass while importing with the window", shown.get("longestPassMs"), ceiling=50,
                 unit="ms")
    benchlib.row("Longest main-loop pass while importing headless", headless.get("longestPassMs"), unit="ms")


if __name__ == "__main__":
    main()
