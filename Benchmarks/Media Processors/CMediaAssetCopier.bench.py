"""Copying 2 GB of assets (8 x 192 MB and 512 x 1 MB files) through the copier job on the plain main loop, against
cp -r of the same folder in the same run, on one filesystem, into a fresh destination each run; the sides take
turns, and the dirty pages of a run reach the disk before the next one starts. Reported: cp's median wall time over
ours (goal: at least 0.9), and the longest pass of the main loop while copying (ceiling 50 ms)."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
LARGE_FILES, LARGE_MB = 8, (2 if SMOKE else 192)
SMALL_FILES, SMALL_MB = (16 if SMOKE else 512), 1


def make_inputs():
    folder = os.path.join(benchlib.work_dir(), "copier-inputs-%dx%d-%dx%d" % (LARGE_FILES, LARGE_MB, SMALL_FILES,
                                                                              SMALL_MB))
    os.makedirs(folder, exist_ok=True)
    for prefix, count, megabytes in (("large", LARGE_FILES, LARGE_MB), ("small", SMALL_FILES, SMALL_MB)):
        for index in range(count):
            path = os.path.join(folder, "%s %d.wav" % (prefix, index))
            if not os.path.exists(path):
                with open(path + ".part", "wb") as stream:
                    stream.write(os.urandom(megabytes << 20))
                os.replace(path + ".part", path)
    # Read once, so that neither side pays for the first read from disk.
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as stream:
            while stream.read(1 << 24):
                pass
    return folder


def fresh(output):
    shutil.rmtree(output, ignore_errors=True)
    subprocess.run(["sync"], check=False)


def main():
    folder = make_inputs()
    output = os.path.join(benchlib.work_dir(), "copier-output")
    os.environ["SONARIUM_COPIER_BENCH_INPUTS"] = folder
    os.environ["SONARIUM_COPIER_BENCH_OUTPUT"] = output
    longest = []

    def ours():
        fresh(output)
        results = benchlib.runs("MediaProcessorsBenchmarks", "^sCopyAssets/", repetitions=1)
        entry = next((entry for name, entry in results.items() if name.split("/")[0] == "sCopyAssets"), None)
        if entry is None or entry.get("error_occurred"):
            return {"ours": None}
        longest.append(entry.get("longest_step_ms"))
        return {"ours": benchlib.entry_seconds(entry)}

    def reference():
        if shutil.which("cp") is None:
            return {"cp": None}
        fresh(output)
        start = time.perf_counter()
        result = subprocess.run(["cp", "-r", folder, output], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        return {"cp": seconds if result.returncode == 0 else None}

    measured = benchlib.interleaved(1 if SMOKE else benchlib.LONG_ROUNDS, reference, ours)
    fresh(output)
    total_mb = LARGE_FILES * LARGE_MB + SMALL_FILES * SMALL_MB
    note = "%d MB in %d files, load %.1f" % (total_mb, LARGE_FILES + SMALL_FILES, os.getloadavg()[0])
    benchlib.row("Copy %d x %d MB + %d x %d MB of assets (wall)" % (LARGE_FILES, LARGE_MB, SMALL_FILES, SMALL_MB),
                 measured.get("ours"), measured.get("cp"), goal=0.9, reference_name="cp -r", note=note)
    benchlib.row("Copy of assets: longest main-loop pass", max(longest) if longest else None, ceiling=50.0,
                 unit="ms")


if __name__ == "__main__":
    main()
