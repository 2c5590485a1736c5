"""The database file of CDatabaseBenchmarks.cpp (10 libraries, assets of about 30 keys, 20 sets holding every
asset once) saved and loaded by us, beside python3's plistlib loading and dumping the same file in this run. Goals:
100,000 assets save and load in under 1 s each and at least 10 times plistlib; 1,000,000 assets load in under
10 s with a peak resident memory under 2 GiB. The 100k times are CPU times on both sides, ours with the program
held to one core (the machine may be loaded; the save's wait for the disk is not counted). The million-asset load
is the wait a user has: wall time, the library's assets read on all cores."""

import os
import plistlib
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import benchlib  # noqa: E402

PROGRAM = "MediaModelBenchmarks"
# A smoke run's program makes a thousand assets for either size.
COUNT, MILLION = (1000, 1000) if benchlib.SMOKE else (100000, 1000000)


def our_run(name, count, one_core=True):
    """Seconds and peak resident MiB of one of our benchmarks, alone in its process: CPU seconds on one core, or
    wall seconds on all of them."""
    repetitions = 1 if count > 100000 else benchlib.ROUNDS
    entries = benchlib.runs(PROGRAM, "^%s/%d(/|$)" % (name, count), repetitions=repetitions, one_core=one_core)
    entry = next(iter(entries.values()))
    seconds = entry["cpu_time" if one_core else "real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
    return seconds, entry.get("peak RSS MiB")


def main():
    # The save leaves its file here for the load and for plistlib.
    folder = tempfile.mkdtemp(prefix="sonarium-database-bench-")
    os.environ["SONARIUM_BENCH_FOLDER"] = folder
    try:
        count = COUNT
        save, _ = our_run("sDatabaseSave", count)
        load, _ = our_run("sDatabaseLoad", count)
        with open(os.path.join(folder, "Benchmark Database %d.qfdb" % count), "rb") as stream:
            data = stream.read()
        # One round each: plistlib takes 10 to 25 s of CPU here, in one thread, within a few percent from round to
        # round; three rounds cost the run another 1.5 minutes. The load that gives the tree to dump is the round.
        start = time.process_time()
        root = plistlib.loads(data)
        read = time.process_time() - start
        dump = benchlib.time_call(lambda: plistlib.dumps(root, fmt=plistlib.FMT_BINARY), rounds=1,
                                  clock=time.process_time)
        benchlib.row("database save, 100k assets in 10 libraries and 20 sets", save, dump, goal=10.0, ceiling=1.0,
                     reference_name="plistlib.dumps")
        benchlib.row("database load, 100k assets in 10 libraries and 20 sets", load, read, goal=10.0, ceiling=1.0,
                     reference_name="plistlib.loads")

        million = MILLION
        # Only its file is wanted: on every core.
        our_run("sDatabaseSave", million, one_core=False)
        load, peak = our_run("sDatabaseLoad", million, one_core=False)
        benchlib.row("database load, 1,000,000 assets (wall, %d cores)" % len(os.sched_getaffinity(0)), load,
                     ceiling=10.0, note="peak %.0f MiB" % peak)
        benchlib.row("database load peak memory, 1,000,000 assets", peak, ceiling=2048.0, unit="MiB")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
