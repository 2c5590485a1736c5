"""The editor's export: an hour of 48 kHz stereo 24-bit WAVE noise (a minute in a smoke run), made by sox, imported
once into a headless session, exported whole as 24-bit WAVE against `sox -D x.wav -b 24 y.wav` (goal: 0.8x), and
as 100 regions of ten seconds (0.6 s in a smoke run) against 100 runs of `sox x.wav r.wav trim <start>s <length>s`
(goal: at least as fast), in the same run."""

import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = 60 if benchlib.SMOKE else int(os.environ.get("SONARIUM_BENCH_SECONDS", "3600"))
REGION_SECONDS = 0.6 if benchlib.SMOKE else 10.0
RATE = 48000


def sox_regions(path, folder):
    length = int(REGION_SECONDS * RATE)
    start = time.perf_counter()
    for index in range(100):
        subprocess.run(["sox", path, os.path.join(folder, "r%d.wav" % index), "trim", "%ds" % (index * length),
                        "%ds" % length], check=True)
    return time.perf_counter() - start


def main():
    path = benchlib.sox_input("48k-24bit-stereo-noise-%ds.wav" % SECONDS,
                              (["-r", str(RATE), "-c", "2", "-b", "24"], ["synth", str(SECONDS), "whitenoise"]))
    output = os.path.join(benchlib.work_dir(), "export-out")
    reference = os.path.join(benchlib.work_dir(), "export-reference")
    for folder in (output, reference):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    os.environ["SONARIUM_EXPORT_BENCH_INPUT"] = path
    os.environ["SONARIUM_EXPORT_BENCH_OUTPUT"] = output
    os.environ["SONARIUM_EXPORT_BENCH_REGION_SECONDS"] = str(REGION_SECONDS)
    try:
        entries = benchlib.runs("MediaEditingBenchmarks", "^sExport", repetitions=benchlib.LONG_ROUNDS)
        whole = entries.get("sExport")
        regions = entries.get("sExportRegions")
        sox = benchlib.time_argv(["sox", "-D", path, "-b", "24", os.path.join(reference, "y.wav")],
                                 rounds=benchlib.LONG_ROUNDS)
        sox_trims = statistics.median(sox_regions(path, reference) for _ in range(benchlib.LONG_ROUNDS))
    finally:
        shutil.rmtree(output, ignore_errors=True)
        shutil.rmtree(reference, ignore_errors=True)
    benchlib.row("%d s of 48 kHz stereo 24-bit WAVE exported from an edit session" % SECONDS,
                 benchlib.entry_seconds(whole) if whole else None, sox, goal=0.8,
                 reference_name="sox -D x.wav -b 24 y.wav")
    benchlib.row("100 regions of %.1f s of it exported" % REGION_SECONDS,
                 benchlib.entry_seconds(regions) if regions else None, sox_trims, goal=1.0,
                 reference_name="100 runs of sox trim")


if __name__ == "__main__":
    main()
