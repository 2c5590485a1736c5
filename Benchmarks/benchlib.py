"""What the comparison scripts (*.bench.py) share: our figures from the benchmark programs, the reference tools
timed in the same run, and one way of reporting a row of the table that scripts/bench prints.

A speed ratio is reference time / our time: above 1.0 we are faster. A goal is the least ratio that meets it;
a ceiling is the most our figure may be (seconds, bytes). A reference that is missing is "not measured", never
a figure made up."""

import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

ROUNDS = int(os.environ.get("SONARIUM_BENCH_ROUNDS", "5"))
# The rounds of a job whose every run takes seconds (a ten-minute input through a codec): the median of three such
# runs is as steady as that of five, in three fifths of the time.
LONG_ROUNDS = min(ROUNDS, 3)

_TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def build_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("SONARIUM_BENCH_BUILD") or os.path.join(os.path.dirname(here), "build-bench")


def work_dir():
    """A folder for generated inputs; it is kept between runs so large inputs are made once."""
    path = os.path.join(build_dir(), "bench-work")
    os.makedirs(path, exist_ok=True)
    return path


def program(name):
    """The path of one of our benchmark programs in the optimized tree."""
    for folder, _, files in os.walk(os.path.join(build_dir(), "Benchmarks")):
        if name in files:
            return os.path.join(folder, name)
    raise FileNotFoundError("no benchmark program %s under %s" % (name, build_dir()))


def runs(program_name, filter_regex, repetitions=ROUNDS, arguments=(), one_core=False):
    """The median of each of our benchmarks matching the filter, as Google Benchmark reports it (with counters).
    With one_core the program may run on one core only, as a goal "on one core" means: work it would share out
    between cores is then done by one thread."""
    argv = [program(program_name), "--benchmark_filter=" + filter_regex, "--benchmark_format=json",
            "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true", *arguments]
    if one_core:
        argv = ["taskset", "--cpu-list", str(min(os.sched_getaffinity(0))), *argv]
    output = subprocess.run(argv, check=True, stdout=subprocess.PIPE).stdout
    medians = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name", "median") == "median":
            medians[entry.get("run_name", entry["name"])] = entry
    return medians


def ours(program_name, filter_regex, repetitions=ROUNDS, arguments=()):
    """Seconds per iteration (median of real time) of each of our benchmarks matching the filter."""
    return {name: entry["real_time"] * _TIME_UNITS[entry.get("time_unit", "ns")]
            for name, entry in runs(program_name, filter_regex, repetitions, arguments).items()}


def ours_cpu(program_name, filter_regex, repetitions=ROUNDS, arguments=()):
    """CPU seconds per iteration (median) of each of our benchmarks matching the filter: on a loaded machine the
    time a job takes of a core, where wall time also counts the waits for one."""
    return {name: entry["cpu_time"] * _TIME_UNITS[entry.get("time_unit", "ns")]
            for name, entry in runs(program_name, filter_regex, repetitions, arguments).items()}


def cpu_time_argv(argv, rounds=ROUNDS):
    """Median CPU time (user + system) of running a reference tool, or None when it is missing or fails."""
    if shutil.which(argv[0]) is None:
        return None
    times = []
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if result.returncode != 0:
            print("reference failed (%d): %s" % (result.returncode, " ".join(argv)), file=sys.stderr)
            return None
        times.append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
    return statistics.median(times)


def time_argv(argv, rounds=ROUNDS, stdin_path=None):
    """Median wall time of running a reference tool (an argument vector, never a shell), or None when the tool is
    missing or fails."""
    if shutil.which(argv[0]) is None:
        return None
    times = []
    for _ in range(rounds):
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            result = subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
        finally:
            if stdin_path:
                stdin.close()
        if result.returncode != 0:
            print("reference failed (%d): %s" % (result.returncode, " ".join(argv)), file=sys.stderr)
            return None
        times.append(elapsed)
    return statistics.median(times)


def time_call(function, rounds=ROUNDS, clock=time.perf_counter):
    """Median wall time of a call made in this process (Python references such as plistlib); with
    clock=time.process_time its CPU time, beside our CPU times on a loaded machine."""
    times = []
    for _ in range(rounds):
        start = clock()
        function()
        times.append(clock() - start)
    return statistics.median(times)


def row(job, ours, reference=None, goal=None, ceiling=None, unit="s", reference_name="", note=""):
    """Reports one row; scripts/bench gathers the rows of every script into one table."""
    ratio = (reference / ours) if (reference is not None and ours) else None
    checks = []
    if goal is not None:
        checks.append(ratio is not None and ratio >= goal)
    if ceiling is not None:
        checks.append(ours is not None and ours <= ceiling)
    holds = all(checks) if checks else None
    if goal is not None and ratio is None:
        holds = None
    print(json.dumps({"row": {"job": job, "ours": ours, "reference": reference, "reference_name": reference_name,
                              "ratio": ratio, "goal": goal, "ceiling": ceiling, "unit": unit, "holds": holds,
                              "note": note}}), flush=True)
