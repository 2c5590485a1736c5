"""The edit-session document and the clipboard edits, on an hour of 48 kHz stereo 24-bit WAVE noise made by sox and
imported once into a headless session (ten seconds in a smoke run):
- saving the document to a new file against `cp --reflink=never` of it, saving over it against that cp and then
  `sync FILE` (our save makes its bytes durable before it takes the document's place), and loading it into a new
  session against the cp, in the same run (goal: 0.5x each); the most heap any of them held (goal: under 64 MiB,
  for a document of 1.4 GB);
- 1,000 seeded edits (cuts of 5 to 30 s at random places and pastes of them elsewhere), each against a memcpy of
  its bytes (goal: 0.2x), then 1,000 undos, each against a memcpy of its edit's bytes (goal: 10x); the working
  files grow by the pasted bytes plus at most a page a paste (3.4 GB in all; SONARIUM_DOCUMENT_BENCH_EDITS makes
  fewer edits where the disk holds less), and by nothing for cuts and undos; the undo list of those edits holds
  under 16 MiB of heap (the last cut's bytes on the pasteboard aside)."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = 10 if benchlib.SMOKE else int(os.environ.get("SONARIUM_BENCH_SECONDS", "3600"))
RATE = 48000
PAGE = 4096
HEAP_CEILING = 64 << 20
UNDO_LIST_CEILING = 16 << 20


def copy_seconds(document, copy, then_sync):
    """Median wall time of `cp --reflink=never` of the document to a fresh name, and of `sync FILE` after it."""
    times = []
    start = time.monotonic()
    for _ in range(benchlib.LONG_ROUNDS):
        if os.path.exists(copy):
            os.remove(copy)
        begin = time.perf_counter()
        subprocess.run(["cp", "--reflink=never", document, copy], check=True)
        if then_sync:
            subprocess.run(["sync", copy], check=True)
        times.append(time.perf_counter() - begin)
    print("  %6.1f s  cp%s x%d" % (time.monotonic() - start, " + sync" if then_sync else "", benchlib.LONG_ROUNDS),
          file=sys.stderr, flush=True)
    return statistics.median(times)


def main():
    path = benchlib.sox_input("48k-24bit-stereo-noise-%ds.wav" % SECONDS,
                              (["-r", str(RATE), "-c", "2", "-b", "24"], ["synth", str(SECONDS), "whitenoise"]))
    document = os.path.join(benchlib.work_dir(), "edit-document.snef")
    copy = os.path.join(benchlib.work_dir(), "edit-document-copy.snef")
    os.environ["SONARIUM_DOCUMENT_BENCH_INPUT"] = path
    os.environ["SONARIUM_DOCUMENT_BENCH_OUTPUT"] = document
    try:
        entries = benchlib.runs("MediaEditingBenchmarks", "^s(SaveNew|SaveOver|Load)$",
                                repetitions=benchlib.LONG_ROUNDS)
        cp = copy_seconds(document, copy, False) if os.path.exists(document) else None
        cp_sync = copy_seconds(document, copy, True) if os.path.exists(document) else None
        # One run of a fixed count: its name carries the count of iterations.
        edits = next(iter(benchlib.runs("MediaEditingBenchmarks", "^sEdits", repetitions=1).values()), None)
    finally:
        for name in (document, copy):
            if os.path.exists(name):
                os.remove(name)
    size = max((entry.get("document_bytes", 0) for entry in entries.values()), default=0)
    job = "%d s of 48 kHz stereo in an edit-session document (%.0f MB)" % (SECONDS, size / 1e6)
    for name, what, reference, reference_name in (
            ("sSaveNew", "saved to a new file", cp, "cp --reflink=never"),
            ("sSaveOver", "saved over the one there", cp_sync, "cp --reflink=never, then sync FILE"),
            ("sLoad", "loaded into a new session", cp, "cp --reflink=never")):
        entry = entries.get(name)
        benchlib.row("%s: %s" % (job, what), benchlib.entry_seconds(entry) if entry else None, reference, goal=0.5,
                     reference_name=reference_name)
    peaks = [entry.get("peak_heap_bytes") for entry in entries.values() if "peak_heap_bytes" in entry]
    growths = [entry.get("peak_heap_growth_bytes", 0) for entry in entries.values()]
    benchlib.row("most heap held by that save, save over or load", max(peaks) if len(peaks) == 3 else None,
                 ceiling=HEAP_CEILING, unit="bytes",
                 note="the process's whole heap, the session's overviews included; at most %.1f MB above the heap "
                      "before" % (max(growths, default=0) / 1e6))

    if edits is None:
        benchlib.row("1,000 seeded cut and paste edits of that file, per edit", None, goal=0.2)
        return
    benchlib.row("%d seeded cut and paste edits of that file (5-30 s), mean per edit" % (
                 2 * edits.get("paste_count", 0)), edits.get("edit_mean_s"), edits.get("edit_memcpy_mean_s"),
                 goal=0.2, reference_name="memcpy of the edit's bytes",
                 note="worst edit %.3f s" % edits.get("edit_worst_s", 0.0))
    benchlib.row("as many undos of them, mean per undo", edits.get("undo_mean_s"), edits.get("undo_memcpy_mean_s"),
                 goal=10.0, reference_name="memcpy of the edit's bytes",
                 note="worst undo %.6f s" % edits.get("undo_worst_s", 0.0))
    benchlib.row("working files' growth past the pasted bytes, most in one paste",
                 edits.get("paste_growth_extra_bytes"), ceiling=PAGE, unit="bytes")
    benchlib.row("working files' growth during the cuts and undos", edits.get("cut_undo_growth_bytes"), ceiling=0,
                 unit="bytes")
    benchlib.row("heap held by the undo list of those edits", edits.get("undo_list_heap_bytes"),
                 ceiling=UNDO_LIST_CEILING, unit="bytes",
                 note="the last cut's %.1f MB on the pasteboard aside" % (edits.get("pasteboard_bytes", 0) / 1e6))


if __name__ == "__main__":
    main()
