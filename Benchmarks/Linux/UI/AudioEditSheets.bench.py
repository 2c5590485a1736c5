"""The editor's actions that ask their settings through a sheet, on a long take: the 2-hour 48 kHz stereo 24-bit WAVE
of pink noise of the import's script (ten seconds in a smoke run), made by sox once per run and imported before
timing into a shown editor window offscreen and into a headless session in the same program run, on the same loop;
each sheet answered OK by the benchmark as soon as it shows, the headless session's by an interface with the same
values. Apply Gain to Entire Content at a gain of 0.5 against `sox x.wav -e floating-point -b 32 y.wav vol 0.5`
(goal at least as fast); Normalize Entire Content by peak to full scale, its levels still to be measured, against
`sox --norm x.wav -e floating-point -b 32 y.wav` (goal at least as fast); the export of the whole content as 24-bit
WAVE against `sox -D x.wav -b 24 y.wav` (goal 0.8, sox's time over ours). Each shown against headless too (goals
within 1.1x), with the window's longest main-loop pass (ceiling 20 ms) and its progress sheet refreshed 10 or more
times a second (ceiling 100 ms on the mean interval). Each benchmark once a program run in a random order, in rounds
taken turn by turn with sox's (medians of three, wall time)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402


IMPORT = benchlib.load_script(os.path.join(HERE, "AudioEditWindow.bench.py"))
# Once a program run: each benchmark imports two hours before it times, and three repetitions would triple a run
# of minutes.
REPETITIONS = 1
MEASURED = IMPORT.MEASURED
SUFFIX = IMPORT.SUFFIX
SIDES = ("Headless", "ShownWindow")
COUNTERS = ("longest_pass_ms", "progress_refreshes", "progress_refreshes_per_s", "longest_refresh_gap_ms")


class Job:
    """One action: its benchmark, its name in the table, sox's command (input, output) and the goal against it."""

    def __init__(self, key, benchmark, title, sox, sox_goal):
        self.key = key
        self.benchmark = benchmark
        self.title = title
        self.sox = sox
        self.sox_goal = sox_goal

    def sox_argv(self, path, output):
        return ["sox", *self.sox(path, output)]


JOBS = (
    Job("gain", "sApplyGainEntireContent", "Apply Gain to Entire Content (0.5)",
        lambda x, y: [x, "-e", "floating-point", "-b", "32", y, "vol", "0.5"], 1.0),
    Job("normalize", "sNormalizeEntireContent", "Normalize Entire Content by peak to full scale",
        lambda x, y: ["--norm", x, "-e", "floating-point", "-b", "32", y], 1.0),
    Job("export", "sExportContent", "export of the whole content as 24-bit WAVE",
        lambda x, y: ["-D", x, "-b", "24", y], 0.8),
)


def ours_round():
    entries = benchlib.runs("UIBenchmarks", "^(%s)/" % "|".join(job.benchmark for job in JOBS),
                            repetitions=REPETITIONS, arguments=(IMPORT.INTERLEAVED,))
    figures = {}
    for job in JOBS:
        for side in SIDES:
            entry = entries.get("%s/%s%s" % (job.benchmark, side, SUFFIX))
            name = "%s_%s" % (job.key, side)
            figures[name] = benchlib.entry_seconds(entry) if entry else None
            for counter in COUNTERS:
                figures["%s_%s" % (name, counter)] = entry.get(counter) if entry else None
    return figures


def milliseconds(value):
    return value / 1000.0 if value is not None else None


def report_job(job, figures):
    title = "editor: %s of %d s of 48 kHz stereo 24-bit WAVE in a shown window" % (job.title, IMPORT.SECONDS)
    shown = figures.get(job.key + "_ShownWindow")
    benchlib.row(title, shown, figures.get(job.key + "_Headless"), goal=1 / 1.1 if MEASURED else None,
                 reference_name="the same action in a headless session, same loop")
    benchlib.row(title, shown, figures.get("sox_" + job.key), goal=job.sox_goal if MEASURED else None,
                 reference_name=" ".join(job.sox_argv("x.wav", "y.wav")))
    headless_longest = figures.get(job.key + "_Headless_longest_pass_ms")
    benchlib.row("editor: longest main-loop pass of that %s" % job.key,
                 milliseconds(figures.get(job.key + "_ShownWindow_longest_pass_ms")),
                 ceiling=0.020 if MEASURED else None,
                 note="headless: %.1f ms" % headless_longest if headless_longest is not None else "")
    rate = figures.get(job.key + "_ShownWindow_progress_refreshes_per_s")
    note = ""
    if rate:
        note = "medians: %d refreshes, %.1f a second, longest gap %.0f ms" % (
            figures[job.key + "_ShownWindow_progress_refreshes"], rate,
            figures[job.key + "_ShownWindow_longest_refresh_gap_ms"])
    benchlib.row("editor: mean interval between progress sheet refreshes during that %s (10+ a second)" % job.key,
                 1.0 / rate if rate else None, ceiling=0.100 if MEASURED else None, note=note)


def main():
    path = IMPORT.make_input()
    os.environ["SONARIUM_EDIT_WINDOW_BENCH_INPUT"] = path
    output = os.path.join(benchlib.work_dir(), "edit-sheets-output.wav")
    exports = os.path.join(benchlib.work_dir(), "edit-sheets-exports")
    os.environ["SONARIUM_EDIT_SHEETS_BENCH_OUTPUT"] = exports
    try:
        def sox_round():
            figures = {}
            for job in JOBS:
                figures["sox_" + job.key] = benchlib.time_argv(job.sox_argv(path, output), rounds=1)
                if os.path.exists(output):
                    os.remove(output)
            return figures

        figures = benchlib.interleaved(IMPORT.ROUNDS, ours_round, sox_round)
    finally:
        # Two hours of each are too large to keep between runs.
        for name in (path, output):
            if os.path.exists(name):
                os.remove(name)
        if os.path.isdir(exports):
            for name in os.listdir(exports):
                os.remove(os.path.join(exports, name))
            os.rmdir(exports)
    for job in JOBS:
        report_job(job, figures)


if __name__ == "__main__":
    main()
