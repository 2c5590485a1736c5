"""10^5 assets of one library, each with one file and one 24-bit 'NONE' stereo track: written to their dictionary
forms through an in-memory document context and built again in a second library, beside the same trees built and
read with plain dictionaries alone. Goal each way: at least 0.67 (ours at most 1.5 times the plain time). Also the
heap one loaded asset holds, names apart: goal well under 2 KiB. CPU times: the machine may be loaded."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

COUNT = 100000
NAMES = ["sAssetsToDictionaries", "sAssetsFromDictionaries", "sPlainDictionariesBuilt", "sPlainDictionariesRead"]
entries = benchlib.runs("MediaModelBenchmarks", "^(%s)/%d$" % ("|".join(NAMES), COUNT))
seconds = {}
for name in NAMES:
    entry = entries.get("%s/%d" % (name, COUNT))
    if entry is not None:
        seconds[name] = entry["cpu_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")] / COUNT


def per_asset(name):
    return seconds.get(name)


benchlib.row("10^5 assets to dictionaries (per asset)", per_asset("sAssetsToDictionaries"),
             per_asset("sPlainDictionariesBuilt"), goal=0.67, reference_name="plain dictionaries")
benchlib.row("10^5 assets from dictionaries into a library (per asset)", per_asset("sAssetsFromDictionaries"),
             per_asset("sPlainDictionariesRead"), goal=0.67, reference_name="plain dictionaries")
loaded = entries.get("sAssetsFromDictionaries/%d" % COUNT)
if loaded is not None:
    benchlib.row("heap per loaded asset with its file and track, without the name", loaded["heapBytesPerAsset"],
                 ceiling=2048, unit="B", note="name: %.0f B apart" % loaded["nameBytesPerAsset"])
