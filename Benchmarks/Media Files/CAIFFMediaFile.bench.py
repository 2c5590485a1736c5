"""AIFF reading and writing: ten minutes of 48 kHz 24-bit stereo read by our AIFF reader in 16384-byte blocks,
against sox reading the same AIFF to /dev/null, and a WAVE of the same samples read by our WAVE reader and written
by our writer as an AIFF (the bytes turned in the loop), against sox converting that WAVE to AIFF (goal: at least as
fast each)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SAMPLE_RATE = 48000
FRAME_SIZE = 6
SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_inputs():
    """The raw samples, and the WAVE and AIFF sox makes of them, once in the work folder."""
    folder = benchlib.work_dir()
    raw = os.path.join(folder, "aiff-48k-24bit-stereo-%ds.raw" % SECONDS)
    size = SECONDS * SAMPLE_RATE * FRAME_SIZE
    if not os.path.exists(raw) or os.path.getsize(raw) != size:
        one_second = bytes((index * 31) & 0xFF for index in range(SAMPLE_RATE * FRAME_SIZE))
        with open(raw + ".part", "wb") as file:
            for _ in range(SECONDS):
                file.write(one_second)
        os.replace(raw + ".part", raw)
    raw_format = ["-t", "raw", "-r", str(SAMPLE_RATE), "-e", "signed", "-b", "24", "-c", "2", "-L"]
    outputs = {}
    for extension in ("wav", "aiff"):
        path = raw[:-3] + extension
        if not os.path.exists(path):
            subprocess.run(["sox"] + raw_format + [raw, path], check=True)
        outputs[extension] = path
    return raw, outputs["wav"], outputs["aiff"]


def main():
    _, wave, aiff = make_inputs()
    os.environ["SONARIUM_AIFF_BENCH_WAVE"] = wave
    os.environ["SONARIUM_AIFF_BENCH_INPUT"] = aiff
    figures = benchlib.ours("MediaFilesBenchmarks", "sAIFFRead|sAIFFWrite")
    sox_read = benchlib.time_argv(["sox", aiff, "-t", "raw", "/dev/null"])
    sox_write = benchlib.time_argv(["sox", wave, os.path.join(benchlib.work_dir(), "aiff-sox-out.aiff")])
    benchlib.row("AIFF read, %d s of 48 kHz 24-bit stereo, 16384-byte blocks" % SECONDS, figures.get("sAIFFRead"),
                 sox_read, goal=1.0, reference_name="sox aiff to raw /dev/null")
    benchlib.row("AIFF write from WAVE, %d s of 48 kHz 24-bit stereo, bytes turned" % SECONDS, figures.get("sAIFFWrite"),
                 sox_write, goal=1.0, reference_name="sox wav to aiff")


if __name__ == "__main__":
    main()
