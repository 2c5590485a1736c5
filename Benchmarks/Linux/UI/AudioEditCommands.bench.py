"""The editor's edit commands on a long take: the 2-hour 48 kHz stereo 24-bit WAVE of pink noise of the import's
script (ten seconds in a smoke run), made by sox once per run and imported before timing into a shown editor window
offscreen and into a headless session in the same program run, on the same loop. Invert Entire Content, shown against
headless (goal within 1.1x) and against `sox x.wav y.wav vol -1` on the same file (goal at least as fast), with the
window's longest main-loop pass (ceiling 20 ms) and its progress sheet refreshed 10 or more times a second (ceiling
100 ms on the mean interval); the delete of the hour in the middle on all channels and its undo, each shown against
headless (goals within 1.1x); 1,000 presses of the Right arrow key in the shown window at whole-file zoom, each with
one main-loop pass and its repaint (ceiling 16 ms on the longest). Each benchmark once a program run in a random
order, in rounds taken turn by turn with sox's (medians of three, wall time)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402


IMPORT = benchlib.load_script(os.path.join(HERE, "AudioEditWindow.bench.py"))
# Once a program run: the imports before timing write their working files first, so no timed command pays for the
# kernel's fresh pages, and three repetitions would triple a run of minutes.
REPETITIONS = 1
MEASURED = IMPORT.MEASURED
SUFFIX = IMPORT.SUFFIX
SIDES = ("Headless", "ShownWindow")
PROGRESS_COUNTERS = ("longest_pass_ms", "progress_refreshes", "progress_refreshes_per_s", "longest_refresh_gap_ms")


def side_figures(entries, benchmark, counters):
    """The seconds of each side of a benchmark and the counters asked for, None where a side failed."""
    figures = {}
    for side in SIDES:
        entry = entries.get("%s/%s%s" % (benchmark, side, SUFFIX))
        figures[side] = benchlib.entry_seconds(entry) if entry else None
        for counter in counters:
            figures["%s_%s" % (side, counter)] = entry.get(counter) if entry else None
    return figures


def ours_round():
    entries = benchlib.runs("UIBenchmarks", "^(sInvertEntireContent|sDeleteMiddleHalf|sArrowKeySteps)/",
                            repetitions=REPETITIONS, arguments=(IMPORT.INTERLEAVED,))
    figures = {"invert_" + name: value for name, value in
               side_figures(entries, "sInvertEntireContent", PROGRESS_COUNTERS).items()}
    figures.update({"delete_" + name: value for name, value in
                    side_figures(entries, "sDeleteMiddleHalf", ("undo_ms",)).items()})
    steps = entries.get("sArrowKeySteps" + SUFFIX)
    figures["steps_seconds"] = benchlib.entry_seconds(steps) if steps else None
    for counter in ("steps", "longest_step_ms"):
        figures[counter] = steps.get(counter) if steps else None
    return figures


def milliseconds(value):
    return value / 1000.0 if value is not None else None


def report(figures):
    job = "editor: Invert Entire Content of %d s of 48 kHz stereo 24-bit WAVE in a shown window" % IMPORT.SECONDS
    shown = figures.get("invert_ShownWindow")
    benchlib.row(job, shown, figures.get("invert_Headless"), goal=1 / 1.1 if MEASURED else None,
                 reference_name="the same action in a headless session, same loop")
    benchlib.row(job, shown, figures.get("sox"), goal=1.0 if MEASURED else None, reference_name="sox x.wav y.wav vol -1")
    headless_longest = figures.get("invert_Headless_longest_pass_ms")
    benchlib.row("editor: longest main-loop pass of that invert",
                 milliseconds(figures.get("invert_ShownWindow_longest_pass_ms")), ceiling=0.020 if MEASURED else None,
                 note="headless: %.1f ms" % headless_longest if headless_longest is not None else "")
    rate = figures.get("invert_ShownWindow_progress_refreshes_per_s")
    note = ""
    if rate:
        note = "medians: %d refreshes, %.1f a second, longest gap %.0f ms" % (
            figures["invert_ShownWindow_progress_refreshes"], rate,
            figures["invert_ShownWindow_longest_refresh_gap_ms"])
    benchlib.row("editor: mean interval between progress sheet refreshes during that invert (10+ a second)",
                 1.0 / rate if rate else None, ceiling=0.100 if MEASURED else None, note=note)
    job = "editor: delete of the middle %d s of those %d s on all channels in a shown window" % (
        IMPORT.SECONDS // 2, IMPORT.SECONDS)
    benchlib.row(job, figures.get("delete_ShownWindow"), figures.get("delete_Headless"),
                 goal=1 / 1.1 if MEASURED else None, reference_name="the same delete in a headless session, same loop")
    benchlib.row("editor: undo of that delete in a shown window, with the pass that repaints",
                 milliseconds(figures.get("delete_ShownWindow_undo_ms")),
                 milliseconds(figures.get("delete_Headless_undo_ms")), goal=1 / 1.1 if MEASURED else None,
                 reference_name="the same undo in a headless session, same loop")
    steps = figures.get("steps")
    note = ""
    if steps:
        note = "%d steps in %.2f s" % (steps, figures["steps_seconds"])
    benchlib.row("editor: longest Right arrow step at whole-file zoom in a shown window, with its pass and repaint",
                 milliseconds(figures.get("longest_step_ms")), ceiling=0.016 if MEASURED else None, note=note)


def main():
    path = IMPORT.make_input()
    os.environ["SONARIUM_EDIT_WINDOW_BENCH_INPUT"] = path
    inverted = os.path.join(benchlib.work_dir(), "edit-commands-inverted.wav")
    try:
        def sox_round():
            return {"sox": benchlib.time_argv(["sox", path, inverted, "vol", "-1"], rounds=1)}

        figures = benchlib.interleaved(IMPORT.ROUNDS, ours_round, sox_round)
    finally:
        # Two hours of each are too large to keep between runs.
        os.remove(path)
        if os.path.exists(inverted):
            os.remove(inverted)
    report(figures)


if __name__ == "__main__":
    main()
