"""Level analysis: ten minutes of 48 kHz 24-bit stereo WAVE made by sox, read by its media file, made float by the
format converter and measured by the analyzer with its waveform overview, against `sox in.wav -n stats` in the
same run (goal: at least as fast), and against the floor: the file read in 16384-byte blocks plus one pass over
its decoded samples in memory."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    """The WAVE file, made once in the work folder by sox: noise, which costs sox and us the same as music."""
    path = os.path.join(benchlib.work_dir(), "analyzer-48k-24bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path + ".part.wav", "synth",
                        str(SECONDS), "whitenoise", "vol", "0.5"], check=True)
        os.replace(path + ".part.wav", path)
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_ANALYZER_BENCH_INPUT"] = path
    figures = benchlib.ours("MediaProcessorsBenchmarks", "sAnalysis")
    ours = figures.get("sAnalysis")
    read_floor, pass_floor = figures.get("sAnalysisReadFloor"), figures.get("sAnalysisPassFloor")
    floor = read_floor + pass_floor if (read_floor is not None and pass_floor is not None) else None
    sox = benchlib.time_argv(["sox", path, "-n", "stats"])
    job = "%d s of 48 kHz 24-bit stereo WAVE: reader, converter, analyzer and overview" % SECONDS
    benchlib.row(job, ours, sox, goal=1.0, reference_name="sox in.wav -n stats")
    benchlib.row(job, ours, floor, reference_name="floor: read(2) in 16384-byte blocks + one pass in memory",
                 note="ratio = share of our time that the floor takes")


if __name__ == "__main__":
    main()
