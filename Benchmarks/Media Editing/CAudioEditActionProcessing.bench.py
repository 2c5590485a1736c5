"""The editor's processing actions on a long take: an hour of 48 kHz stereo 32-bit float WAVE noise (a minute in a
smoke run), made by sox, imported into a fresh headless session for each run (outside the timing), then gain 0.5 on
the entire content against `sox x.wav -e floating-point -b 32 y.wav vol 0.5`, and normalize by peak to 1.0 with the
levels not yet known (the action measures first) against `sox --norm x.wav -e floating-point -b 32 y.wav`, both
writing 32-bit float in the same run (goal: at least as fast); and the longest main-loop pass of each action."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = 60 if benchlib.SMOKE else int(os.environ.get("SONARIUM_BENCH_SECONDS", "3600"))
FLOAT = ["-e", "floating-point", "-b", "32"]


def main():
    path = benchlib.sox_input("48k-float-stereo-noise-%ds.wav" % SECONDS,
                              (["-r", "48000", "-c", "2", *FLOAT], ["synth", str(SECONDS), "whitenoise", "vol", "0.5"]))
    output = os.path.join(benchlib.work_dir(), "processing-reference.wav")
    os.environ["SONARIUM_PROCESSING_BENCH_INPUT"] = path
    try:
        entries = benchlib.runs("MediaEditingBenchmarks", "^(sApplyGain|sNormalize)$",
                                repetitions=benchlib.LONG_ROUNDS)
        sox_gain = benchlib.time_argv(["sox", path, *FLOAT, output, "vol", "0.5"], rounds=benchlib.LONG_ROUNDS)
        sox_norm = benchlib.time_argv(["sox", "--norm", path, *FLOAT, output], rounds=benchlib.LONG_ROUNDS)
    finally:
        if os.path.exists(output):
            os.remove(output)
    take = "%d s of 48 kHz stereo float WAVE in an edit session" % SECONDS
    for name, job, sox, reference in (
            ("sApplyGain", "gain 0.5 on the entire content", sox_gain, "sox x.wav y.wav vol 0.5"),
            ("sNormalize", "normalize to 1.0 by peak, levels unknown", sox_norm, "sox --norm x.wav y.wav")):
        entry = entries.get(name)
        benchlib.row("%s: %s" % (take, job), benchlib.entry_seconds(entry) if entry else None, sox, goal=1.0,
                     reference_name=reference)
        benchlib.row("longest main-loop pass of that action", entry.get("longest_pass_s") if entry else None)


if __name__ == "__main__":
    main()
