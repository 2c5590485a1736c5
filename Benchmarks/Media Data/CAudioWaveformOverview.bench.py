"""Building a waveform overview beside a plain pass that finds the extremes of the same samples, in the same
program: 10 minutes of 48 kHz stereo in blocks of 16384 bytes. Goal: at least half the speed of the plain pass."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

# The program's sizes: 1 and 600 s, only 1 in a smoke run.
SECONDS = 1 if benchlib.SMOKE else 600
figures = benchlib.ours("MediaModelBenchmarks", "^s(Overview|MinMax)(Float|16|24)/%d$" % SECONDS)
for form, name in (("Float", "32-bit float"), ("16", "16-bit integer"), ("24", "24-bit integer")):
    benchlib.row("overview of 10 min 48 kHz stereo, %s" % name,
                 figures.get("sOverview%s/%d" % (form, SECONDS)),
                 figures.get("sMinMax%s/%d" % (form, SECONDS)),
                 goal=0.5, reference_name="plain min/max pass (same program)")
