"""The search window's source list over 200,000 assets (2,000 libraries in three levels, 40 nested sets that overlap):
selecting the top-level libraries and sets, whose closed rows bring their whole trees, and gathering the scope of a
new search from every row. Each against a std::vector with a std::unordered_set dedup of the same assets in the
same order, timed in the same run of the same program. Goals: our median under 50 ms, and ours within 3x of the
reference (ratio = reference / ours at least 1/3). Both must gather the same number of assets."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "SessionsBenchmarks"
JOBS = [("sSetSelectedItems", "sReferenceSelection", "setSelectedItems, top-level libraries and sets closed"),
        ("sGetSearchableMediaAssets", "sReferenceSearchable", "getSearchableMediaAssets, every row searchable")]

entries = benchlib.runs(PROGRAM, "^(%s)$" % "|".join(name for job in JOBS for name in job[:2]))
for ours_name, reference_name, job in JOBS:
    ours, reference = entries.get(ours_name), entries.get(reference_name)
    note = ""
    if ours and reference:
        note = "%d assets; gathered ours %d, reference %d" % (ours["assets"], ours["gathered"], reference["gathered"])
        if int(ours["gathered"]) != int(reference["gathered"]):
            note += " (DIFFER)"
    benchlib.row("Master list over 200,000 assets: " + job, benchlib.entry_seconds(ours) if ours else None,
                 benchlib.entry_seconds(reference) if reference else None, goal=1.0 / 3.0, ceiling=0.050,
                 reference_name="std::vector + std::unordered_set dedup", note=note)
