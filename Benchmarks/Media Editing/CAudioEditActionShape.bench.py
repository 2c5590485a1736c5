"""The editor's whole-content edits on an hour of 48 kHz stereo 32-bit float WAVE (five seconds in a smoke run),
made by sox and imported once into a headless session: reversing it against `sox x.wav y.wav reverse` and
resampling it to 44.1 kHz against `sox x.wav y.wav rate -v 44100`, sox writing 32-bit float (goal: at least as
fast each); and auto-trimming a file of the same form with 20 minutes of near silence at each end against one
read pass of `sox x.wav -n stats` (goal: at least as fast); with the longest main-loop pass of each, in the same
run."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = 5 if benchlib.SMOKE else int(os.environ.get("SONARIUM_BENCH_SECONDS", "3600"))
QUIET_SECONDS = SECONDS // 3
FLOAT = ["-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point"]


def trim_input():
    """Near silence (pink noise at -60 dB), sound, near silence, a third each; made once in the work folder."""
    path = os.path.join(benchlib.work_dir(), "48k-float-stereo-quiet-ends-%ds.wav" % SECONDS)
    if os.path.exists(path):
        return path
    quiet = benchlib.sox_input("48k-float-stereo-pink-%ds-60dB.wav" % QUIET_SECONDS,
                               (FLOAT, ["synth", str(QUIET_SECONDS), "pinknoise", "vol", "0.001"]))
    loud = benchlib.sox_input("48k-float-stereo-pink-%ds.wav" % (SECONDS - 2 * QUIET_SECONDS),
                              (FLOAT, ["synth", str(SECONDS - 2 * QUIET_SECONDS), "pinknoise", "vol", "0.4"]))
    part = path + ".part.wav"
    subprocess.run(["sox", quiet, loud, quiet, part], check=True)
    os.replace(part, path)
    for made in (quiet, loud):
        os.remove(made)
    return path


def main():
    path = benchlib.sox_input("48k-float-stereo-pink-and-1k-%ds.wav" % SECONDS,
                              (FLOAT, ["synth", str(SECONDS), "pinknoise", "sine", "1000", "vol", "0.4"]))
    trim = trim_input()
    output = os.path.join(benchlib.work_dir(), "shape-out.wav")
    os.environ["SONARIUM_SHAPE_BENCH_INPUT"] = path
    os.environ["SONARIUM_SHAPE_BENCH_TRIM_INPUT"] = trim
    try:
        entries = benchlib.runs("MediaEditingBenchmarks", "^(sReverse|sResample|sAutoTrim)$",
                                repetitions=benchlib.LONG_ROUNDS)
        sox_reverse = benchlib.time_argv(["sox", path, "-b", "32", "-e", "floating-point", output, "reverse"],
                                         rounds=benchlib.LONG_ROUNDS)
        sox_rate = benchlib.time_argv(["sox", path, "-b", "32", "-e", "floating-point", output, "rate", "-v",
                                       "44100"], rounds=benchlib.LONG_ROUNDS)
        sox_stats = benchlib.time_argv(["sox", trim, "-n", "stats"], rounds=benchlib.LONG_ROUNDS)
    finally:
        if os.path.exists(output):
            os.remove(output)
    rows = (("sReverse", "reversed whole", sox_reverse, "sox x.wav y.wav reverse"),
            ("sResample", "resampled to 44.1 kHz", sox_rate, "sox x.wav y.wav rate -v 44100"))
    for name, what, reference, reference_name in rows:
        entry = entries.get(name)
        benchlib.row("%d s of 48 kHz stereo float in an edit session %s" % (SECONDS, what),
                     benchlib.entry_seconds(entry) if entry else None, reference, goal=1.0,
                     reference_name=reference_name)
    entry = entries.get("sAutoTrim")
    benchlib.row("%d s of it with %d s of near silence at each end auto-trimmed" % (SECONDS, QUIET_SECONDS),
                 benchlib.entry_seconds(entry) if entry else None, sox_stats, goal=1.0,
                 reference_name="sox x.wav -n stats")
    for name in ("sReverse", "sResample", "sAutoTrim"):
        entry = entries.get(name)
        benchlib.row("longest main-loop pass of %s" % name[1:], entry.get("longest_pass_s") if entry else None)


if __name__ == "__main__":
    main()
