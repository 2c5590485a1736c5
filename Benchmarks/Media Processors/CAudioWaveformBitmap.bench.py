"""Redrawing the waveform of a 2-hour 48 kHz stereo track from its overview (1 350 000 pairs) into a 2000 x 200
bitmap, beside a bare min/max loop over the same pairs in the same program (the physical limit). Goal: within
1.5 times the loop's time; the time per redraw is the row's figure."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
MINUTES = 1 if SMOKE else 120
figures = benchlib.ours("MediaProcessorsBenchmarks", "^s(Redraw|MinMaxPairs)/%d$" % MINUTES)
benchlib.row("waveform redraw of a 2 h 48 kHz stereo track, 2000 x 200 pixels",
             figures.get("sRedraw/%d" % MINUTES), figures.get("sMinMaxPairs/%d" % MINUTES),
             goal=1 / 1.5, reference_name="bare min/max loop over the pairs (same program)")
