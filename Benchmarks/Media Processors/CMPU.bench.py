"""The pipeline's cost on raw PCM: ten minutes of 48 kHz 24-bit stereo decoded by the uncompressed codec and pulled
through three pass-through units into a counting output unit, against sox reading the same raw file to /dev/null
(goal: at least as fast) and against a plain read(2) loop over it (the share of the time that is reading)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SAMPLE_RATE = 48000
FRAME_SIZE = 6
SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    """The raw file, made once in the work folder: a byte pattern, which costs sox and us the same as music."""
    path = os.path.join(benchlib.work_dir(), "cmpu-48k-24bit-stereo-%ds.raw" % SECONDS)
    size = SECONDS * SAMPLE_RATE * FRAME_SIZE
    if not os.path.exists(path) or os.path.getsize(path) != size:
        one_second = bytes((index * 31) & 0xFF for index in range(SAMPLE_RATE * FRAME_SIZE))
        with open(path + ".part", "wb") as file:
            for _ in range(SECONDS):
                file.write(one_second)
        os.replace(path + ".part", path)
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_CMPU_BENCH_INPUT"] = path
    figures = benchlib.ours("MediaProcessorsBenchmarks", "sPCMPipeline|sReadLoop")
    pipeline = figures.get("sPCMPipeline")
    read_loop = figures.get("sReadLoop")
    sox = benchlib.time_argv(["sox", "-t", "raw", "-r", str(SAMPLE_RATE), "-e", "signed", "-b", "24", "-c", "2",
                              path, "-t", "raw", "/dev/null"])
    job = "PCM pipeline, %d s of 48 kHz 24-bit stereo, 3 pass-throughs" % SECONDS
    benchlib.row(job, pipeline, sox, goal=1.0, reference_name="sox raw to /dev/null")
    benchlib.row(job, pipeline, read_loop, reference_name="read(2) loop",
                 note="ratio = share of the pipeline's time spent reading")


if __name__ == "__main__":
    main()
