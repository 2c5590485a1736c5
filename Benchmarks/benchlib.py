"""What the comparison scripts (*.bench.py) share: our figures from the benchmark programs, the reference tools
timed in the same run, and one way of reporting a row of the table that scripts/bench prints.

A speed ratio is reference time / our time: above 1.0 we are faster. A goal is the least ratio that meets it;
a ceiling is the most our figure may be (seconds, bytes). A reference that is missing is "not measured", never
a figure made up."""

import importlib.util
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
ROUNDS = int(os.environ.get("SONARIUM_BENCH_ROUNDS", "5"))
# The rounds of a job whose every run takes seconds (minutes of audio through a codec): the median of three such
# runs is as steady as that of five, in three fifths of the time.
LONG_ROUNDS = min(ROUNDS, 3)

# Google Benchmark's least time for a repetition of a benchmark without a fixed iteration count (its own is
# 0.5 s): a benchmark of milliseconds still runs tens of iterations a repetition, and the scripts of many small
# benchmarks take half as long.
MIN_TIME = 0.2

_TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def build_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("SONARIUM_BENCH_BUILD") or os.path.join(os.path.dirname(here), "build-bench")


def work_dir():
    """A folder for generated inputs; it is kept between runs so large inputs are made once."""
    path = os.path.join(build_dir(), "bench-work")
    os.makedirs(path, exist_ok=True)
    return path


def seconds(length):
    """The length of a script's generated audio: one second in a smoke run, SONARIUM_BENCH_SECONDS when set (to see
    a ratio at another length, as the scripts' lengths were chosen), else the script's own length."""
    if SMOKE:
        return 1
    return int(os.environ.get("SONARIUM_BENCH_SECONDS", length))


def sox_input(name, arguments):
    """The path of a file made once by sox in the work folder from its arguments (output format, then effects),
    named by them, so that the scripts asking for the same audio share one file."""
    path = os.path.join(work_dir(), name)
    if not os.path.exists(path):
        extension = os.path.splitext(name)[1]
        part = path + ".part" + extension
        subprocess.run(["sox", "-R", "-n", *arguments[0], part, *arguments[1]], check=True)
        os.replace(part, path)
    return path


def tone_and_noise_wave(length):
    """The codec scripts' shared input: 44.1 kHz 16-bit stereo WAVE of the length in seconds, a 440 Hz tone on the
    left and pink noise on the right (noise keeps a lossless coder honest), 6 dB down."""
    return sox_input("44k-16bit-stereo-tone-and-pink-noise-%ds.wav" % length, (
        ["-r", "44100", "-c", "2", "-b", "16"], ["synth", str(length), "sine", "440", "pinknoise", "gain", "-6"]))


def _trace(what, start):
    """Where a run's minutes go: each of our programs' and each reference's time, on standard error."""
    print("  %6.1f s  %s" % (time.monotonic() - start, what), file=sys.stderr, flush=True)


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
    if not SMOKE:
        argv.insert(2, "--benchmark_min_time=%g" % MIN_TIME)
    if one_core:
        argv = ["taskset", "--cpu-list", str(min(os.sched_getaffinity(0))), *argv]
    start = time.monotonic()
    output = subprocess.run(argv, check=True, stdout=subprocess.PIPE).stdout
    _trace("%s %s x%d" % (program_name, filter_regex, repetitions), start)
    medians = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name", "median") == "median":
            medians[entry.get("run_name", entry["name"])] = entry
    return medians


def load_script(path):
    """Another comparison script as a module, for the input it makes and the settings it keeps."""
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(path))[0].replace(".", "_"), path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def entry_seconds(entry, field="real_time"):
    """Seconds of a Google Benchmark entry's real_time or cpu_time, in whatever unit it reports."""
    return entry[field] * _TIME_UNITS[entry.get("time_unit", "ns")]


def ours(program_name, filter_regex, repetitions=ROUNDS, arguments=()):
    """Seconds per iteration (median of real time) of each of our benchmarks matching the filter."""
    entries = runs(program_name, filter_regex, repetitions, arguments)
    return {name: entry_seconds(entry) for name, entry in entries.items()}


def ours_cpu(program_name, filter_regex, repetitions=ROUNDS, arguments=()):
    """CPU seconds per iteration (median) of each of our benchmarks matching the filter: on a loaded machine the
    time a job takes of a core, where wall time also counts the waits for one."""
    entries = runs(program_name, filter_regex, repetitions, arguments)
    return {name: entry_seconds(entry, "cpu_time") for name, entry in entries.items()}


def times_argv(argv, rounds=ROUNDS, stdin_path=None):
    """Median wall and median CPU time (user + system) of running a reference tool (an argument vector, never a
    shell), from the same runs; None when the tool is missing or fails."""
    if shutil.which(argv[0]) is None:
        return None
    walls, cpus = [], []
    start = time.monotonic()
    for _ in range(rounds):
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        try:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            begin = time.perf_counter()
            result = subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            walls.append(time.perf_counter() - begin)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
        finally:
            if stdin_path:
                stdin.close()
        if result.returncode != 0:
            print("reference failed (%d): %s" % (result.returncode, " ".join(argv)), file=sys.stderr)
            return None
        cpus.append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
    _trace("%s x%d" % (" ".join(os.path.basename(a) for a in argv[:6]), rounds), start)
    return statistics.median(walls), statistics.median(cpus)


def cpu_time_argv(argv, rounds=ROUNDS):
    """Median CPU time (user + system) of running a reference tool, or None when it is missing or fails."""
    measured = times_argv(argv, rounds)
    return measured[1] if measured else None


def time_argv(argv, rounds=ROUNDS, stdin_path=None):
    """Median wall time of running a reference tool, or None when the tool is missing or fails."""
    measured = times_argv(argv, rounds, stdin_path)
    return measured[0] if measured else None


def interleaved(rounds, *measures):
    """Runs each measure (a function of no arguments giving a dict of figures, a figure None when it failed) once a
    round, in turn, and gives the median of each figure over the rounds (a figure that failed in any round is left
    out). Taken turn by turn, a change in the machine's load slows every side alike; all of our rounds and then all
    of the reference's would put the change between the sides, and their ratio moved by 10 to 20% from run to run."""
    seen = {}
    for _ in range(rounds):
        for measure in measures:
            for name, value in measure().items():
                seen.setdefault(name, []).append(value)
    return {name: statistics.median(values) for name, values in seen.items() if None not in values}


def time_call(function, rounds=ROUNDS, clock=time.perf_counter):
    """Median wall time of a call made in this process (Python references such as plistlib); with
    clock=time.process_time its CPU time, beside our CPU times on a loaded machine."""
    times = []
    began = time.monotonic()
    for _ in range(rounds):
        start = clock()
        function()
        times.append(clock() - start)
    _trace("%s x%d" % (getattr(function, "__qualname__", "call"), rounds), began)
    return statistics.median(times)


def row_past_start_up(job, ours, measured, start_up, goal, reference_name):
    """Reports a row against a reference tool's time less its start-up (its time on a one-second input, shown in the
    note). What a tool takes to start is no part of a figure of ours timed inside a running program, and weighs more
    the shorter the input."""
    reference = max(measured - start_up, 0.0) if (measured is not None and start_up is not None) else None
    row(job, ours, reference, goal=goal, reference_name=reference_name + ", less its start-up",
        note="start-up %.3f s" % start_up if start_up is not None else "")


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
