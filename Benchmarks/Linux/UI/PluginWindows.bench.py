"""The plug-in windows, offscreen, in one program run a round, in rounds taken turn by turn (medians of three rounds
of three; wall time):
- 5,000 user preset files of swh's amplifier in 100 folders (10 of 10, binary property lists the program makes
  under its own home) read into the settings window's preset menu (updatePresets), against a bare recursive walk
  that opens and reads every file: goal within 3x, and under 300 ms;
- the sheet that picks a preset to update begun over those presets: under 100 ms, as it opens and with every
  folder of it expanded;
- the plug-in manager with a family of 300 plug-ins built, shown and every family expanded, against a bare tree
  view over a standard item model of the same names with the same check boxes: goal within 1.5x."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

PRESETS = 20 if benchlib.SMOKE else 5000
FOLDERS = 4 if benchlib.SMOKE else 100
PLUGINS = 10 if benchlib.SMOKE else 300
INTERLEAVED = "--benchmark_enable_random_interleaving=true"
SUFFIX = "/iterations:1/manual_time"
NAMES = {"walk": "sPresetFilesWalk", "menu": "sUpdatePresets", "sheet": "sSelectPresetSheet/0",
         "expanded": "sSelectPresetSheet/1",
         "manager": "sPluginManager", "bare": "sBareTreeView"}


def one_round():
    # All five in one process, three times each in a random order, so that both sides of a row meet the same load.
    entries = benchlib.runs("UIBenchmarks", "^(%s)$" % "|".join(name + SUFFIX for name in NAMES.values()),
                            repetitions=1 if benchlib.SMOKE else 3, arguments=(INTERLEAVED,))
    figures = {}
    for key, name in NAMES.items():
        entry = entries.get(name + SUFFIX)
        figures[key] = benchlib.entry_seconds(entry) if entry else None
    return figures


def main():
    figures = benchlib.interleaved(1 if benchlib.SMOKE else 3, one_round)
    presets = "{:,} preset files in {:,} folders".format(PRESETS, FOLDERS)
    benchlib.row("plug-in settings: the preset menu rebuilt over %s" % presets, figures.get("menu"),
                 figures.get("walk"), goal=1 / 3, reference_name="a bare recursive walk opening and reading every file")
    benchlib.row("plug-in settings: the preset menu rebuilt over %s, in time" % presets, figures.get("menu"),
                 ceiling=0.300)
    benchlib.row("plug-in settings: the preset sheet begun over %s" % presets, figures.get("sheet"), ceiling=0.100)
    benchlib.row("plug-in settings: the preset sheet begun over %s, every folder expanded" % presets,
                 figures.get("expanded"), ceiling=0.100)
    benchlib.row("plug-in manager: %s plug-ins of a family, built, shown and every family expanded" % PLUGINS,
                 figures.get("manager"), figures.get("bare"), goal=1 / 1.5,
                 reference_name="a bare tree view over a standard item model of the same names and check boxes")


if __name__ == "__main__":
    main()
