"""WAVE reading and copying: ten minutes of 48 kHz 24-bit stereo WAVE made by sox, read by readAudioData in
16384-byte blocks against sox reading it to /dev/null, and read and written to a new WAVE file against sox
copying it (goal: at least as fast, each); and a WAVE file with 10 MiB of metadata chunks before its audio opened
for reading after identification (ceiling: 1 ms)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    """The WAVE file, made once in the work folder by sox from a sine sweep."""
    path = os.path.join(benchlib.work_dir(), "wave-48k-24bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path + ".part.wav", "synth",
                        str(SECONDS), "sine", "100-8000"], check=True)
        os.replace(path + ".part.wav", path)
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_WAVE_BENCH_INPUT"] = path
    figures = benchlib.ours("MediaFilesBenchmarks", "sWAVERead|sWAVECopy|sWAVEOpenAfterIdentification")
    output = os.path.join(benchlib.work_dir(), "wave-copy-by-sox.wav")
    sox_read = benchlib.time_argv(["sox", path, "-t", "raw", "/dev/null"])
    sox_copy = benchlib.time_argv(["sox", path, output])
    job = "%d s of 48 kHz 24-bit stereo WAVE" % SECONDS
    benchlib.row(job + ", read in 16384-byte blocks", figures.get("sWAVERead"), sox_read, goal=1.0,
                 reference_name="sox in.wav -t raw /dev/null")
    benchlib.row(job + ", read and written to a new WAVE", figures.get("sWAVECopy"), sox_copy, goal=1.0,
                 reference_name="sox in.wav out.wav")
    benchlib.row("WAVE with 10 MiB of metadata chunks before its audio, opened for reading after identification",
                 figures.get("sWAVEOpenAfterIdentification"), ceiling=0.001)


if __name__ == "__main__":
    main()
