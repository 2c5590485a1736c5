"""Opening a long take in the editor: a 2-hour 48 kHz stereo 24-bit WAVE of pink noise (ten seconds in a smoke
run), made by sox once per run, imported to its first 'AEA1' into a shown editor window offscreen, against the same
import into a headless session in the same program run (goal within 1.2x) and against `sox x.wav -n stat` reading
the same file (goal at least as fast): each import three times a program run in a random order, in rounds taken
turn by turn with sox's (medians of three, wall time). Also the longest main-loop pass of the window's import
(ceiling 20 ms) and its progress sheet refreshed 10 or more times a second from its first showing to the import's
end (ceiling 100 ms on the mean interval)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

SECONDS = 10 if benchlib.SMOKE else 7200
ROUNDS = 1 if benchlib.SMOKE else benchlib.LONG_ROUNDS
# Each side three times a program run, in a random order: whichever import comes first in the process writes its
# working file slower (the kernel's fresh pages), and the median of the three leaves it out.
REPETITIONS = 1 if benchlib.SMOKE else 3
# A smoke run only shows that it still runs: its figures are no measure of the goals.
MEASURED = not benchlib.SMOKE
INTERLEAVED = "--benchmark_enable_random_interleaving=true"
SUFFIX = "/iterations:1/real_time"
COUNTERS = ("longest_pass_ms", "progress_refreshes", "progress_refreshes_per_s", "longest_refresh_gap_ms")


def make_input():
    path = os.path.join(benchlib.work_dir(), "edit-window-48k-24bit-stereo-pink-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        part = path + ".part.wav"
        subprocess.run(["sox", "-n", "-r", "48000", "-b", "24", "-c", "2", part, "synth", str(SECONDS), "pinknoise",
                        "vol", "0.5"], check=True)
        os.replace(part, path)
    # Read once, so that neither side pays for the first read from disk.
    with open(path, "rb") as stream:
        while stream.read(1 << 24):
            pass
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_EDIT_WINDOW_BENCH_INPUT"] = path
    try:
        def ours_round():
            entries = benchlib.runs("UIBenchmarks", "^(sImportHeadless|sImportShownWindow)/",
                                    repetitions=REPETITIONS, arguments=(INTERLEAVED,))
            headless = entries.get("sImportHeadless" + SUFFIX)
            shown = entries.get("sImportShownWindow" + SUFFIX)
            figures = {"headless": benchlib.entry_seconds(headless) if headless else None,
                       "shown": benchlib.entry_seconds(shown) if shown else None}
            figures["headless_longest_pass_ms"] = headless.get("longest_pass_ms") if headless else None
            for counter in COUNTERS:
                figures[counter] = shown.get(counter) if shown else None
            return figures

        def sox_round():
            return {"sox": benchlib.time_argv(["sox", path, "-n", "stat"], rounds=1)}

        figures = benchlib.interleaved(ROUNDS, ours_round, sox_round)
    finally:
        # Two hours of it are too large to keep between runs.
        os.remove(path)
    job = "editor: %d s of 48 kHz stereo 24-bit WAVE imported into a shown window to its first 'AEA1'" % SECONDS
    shown = figures.get("shown")
    benchlib.row(job, shown, figures.get("headless"), goal=1 / 1.2 if MEASURED else None,
                 reference_name="the same import into a headless session, same loop")
    benchlib.row(job, shown, figures.get("sox"), goal=1.0 if MEASURED else None, reference_name="sox x.wav -n stat")
    longest = figures.get("longest_pass_ms")
    headless_longest = figures.get("headless_longest_pass_ms")
    benchlib.row("editor: longest main-loop pass of that import", longest / 1000.0 if longest is not None else None,
                 ceiling=0.020 if MEASURED else None,
                 note="headless: %.1f ms" % headless_longest if headless_longest is not None else "")
    rate = figures.get("progress_refreshes_per_s")
    note = ""
    if rate:
        note = "medians: %d refreshes, %.1f a second, longest gap %.0f ms" % (
            figures["progress_refreshes"], rate, figures["longest_refresh_gap_ms"])
    benchlib.row("editor: mean interval between progress sheet refreshes during that import (10+ a second)",
                 1.0 / rate if rate else None, ceiling=0.100 if MEASURED else None, note=note)


if __name__ == "__main__":
    main()
