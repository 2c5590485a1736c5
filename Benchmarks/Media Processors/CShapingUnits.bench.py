"""The stream-shaping units between a memory source and a dropping sink, ten minutes of 48 kHz audio: the mixer
(stereo float to mono), the remapper (5.1 float between two orders), a fade over the whole stream (stereo float)
and the third dithering variant (24-bit stereo to 16), each as a ratio to a plain copy of the same blocks from
the same source (goal: at least 0.5, each). The source holds its samples in memory: it lends them to the mixer
and the fades, which take loans, and copies them into the blocks of the others and of the plain copy. The last
row is the dithering's error feedback alone (samples and noise in memory, nothing written) against the same
copy: the most that any form of the unit keeping its results bit for bit could reach."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600

UNITS = [
    ("sMixer", "sMixerCopy", "mixer, stereo float to mono"),
    ("sRemapper", "sRemapperCopy", "remapper, 5.1 float L R C LFE Ls Rs to C L R Ls Rs LFE"),
    ("sFades", "sFadesCopy", "fades, one linear fade over the whole stereo float stream"),
    ("sDitherPOW3", "sDitherCopy", "dithering 'POW3', 24-bit stereo to 16"),
    ("sDitherChain", "sDitherCopy", "bound of 'POW3': its error feedback alone, two channels"),
]


def main():
    # CPU time: the machine may be shared, and every side is a single thread of ours.
    figures = benchlib.ours_cpu("MediaProcessorsBenchmarks", "|".join(name for pair in UNITS for name in pair[:2]))
    for unit, copy, what in UNITS:
        bound = unit == "sDitherChain"
        benchlib.row("%d s at 48 kHz: %s" % (SECONDS, what), figures.get(unit), figures.get(copy),
                     goal=None if bound else 0.5, reference_name="plain copy of the same blocks",
                     note="no goal: the least time of any bit-exact form" if bound else "")


if __name__ == "__main__":
    main()
