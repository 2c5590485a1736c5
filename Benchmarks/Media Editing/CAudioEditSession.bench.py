"""The edit session's level analysis: an hour of 96 kHz 8-channel 24-bit WAVE noise (RF64 past 4 GiB; a minute in
a smoke run), written by our writer once per run and imported once into a session, measured by the session's
analysis (forced, on a plain main loop, until its second "AES1") against `sox x.wav -n stats` on the same file in
the same run (goal: at least as fast); and the longest main-loop pass the analysis took."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = 60 if benchlib.SMOKE else int(os.environ.get("SONARIUM_BENCH_SECONDS", "3600"))


def main():
    path = os.path.join(benchlib.work_dir(), "edit-96k-24bit-8ch-%ds.wav" % SECONDS)
    # Made by our writer in this run: an hour of it is too large to keep between runs.
    if os.path.exists(path):
        os.remove(path)
    os.environ["SONARIUM_EDIT_BENCH_INPUT"] = path
    os.environ["SONARIUM_EDIT_BENCH_SECONDS"] = str(SECONDS)
    try:
        entries = benchlib.runs("MediaEditingBenchmarks", "^sSessionAnalysis$", repetitions=benchlib.LONG_ROUNDS)
        entry = entries.get("sSessionAnalysis")
        ours = benchlib.entry_seconds(entry) if entry else None
        sox = benchlib.time_argv(["sox", path, "-n", "stats"], rounds=benchlib.LONG_ROUNDS)
    finally:
        if os.path.exists(path):
            os.remove(path)
    job = "%d s of 96 kHz 8-channel 24-bit WAVE in an edit session: its peak and RMS analysis" % SECONDS
    benchlib.row(job, ours, sox, goal=1.0, reference_name="sox x.wav -n stats")
    benchlib.row("longest main-loop pass of that analysis", entry.get("longest_pass_s") if entry else None,
                 note="import of the file: %.1f s" % entry.get("import_s", 0.0) if entry else "")


if __name__ == "__main__":
    main()
