"""A batch of eight ten-minute 48 kHz 24-bit stereo WAVE files through the conversion job on the plain main loop,
against a peer that converts them one at a time in the same run: to WAVE 44.1 kHz 16-bit against sox's very high
quality rate with shaped dither, to Apple Lossless against ffmpeg's encoder, normalized by peak to 1.0 against
sox -D --norm. The peer runs at the niceness of the job's workers. Per file, each with one worker (the serial
order) and with one worker per core: the peer's mean wall seconds per file over our batch's wall time / 8 (goal: at
least as fast). Also reported: the batch's wall time, the cores it used (CPU time / wall time) beside the machine's
and its load, the CPU seconds per file of both sides, for FLAC and MP3 the whole batch against the peer run on as
many files at once as we have workers (as xargs -P does; goal 1.2x), the seconds our threads waited, runnable, for a core (what
a machine shared with others takes from the batch), and per format the longest pass of the main loop (ceiling
20 ms, with the main thread's own CPU time in its longest pass beside it) and the peak memory the parallel batch added per worker (ceiling 64 MiB); and the WAVE batch with one worker
per core against the same batch with one worker (goal: 6x on 8 cores or more), for WAVE, FLAC and MP3."""

import os
import resource
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
FILES = 8


def make_inputs():
    folder = os.path.join(benchlib.work_dir(), "processor-48k-24bit-stereo-%ds" % SECONDS)
    os.makedirs(folder, exist_ok=True)
    for index in range(FILES):
        path = os.path.join(folder, "in%d.wav" % index)
        if not os.path.exists(path):
            subprocess.run(["sox", "-n", "-b", "24", "-r", "48000", "-c", "2", path + ".part.wav", "synth",
                            str(SECONDS), "sine", str(220 * (index + 1)), "noise", "vol", "0.5"], check=True)
            os.replace(path + ".part.wav", path)
    # Read once, so that neither side pays for the first read from disk.
    for index in range(FILES):
        with open(os.path.join(folder, "in%d.wav" % index), "rb") as stream:
            while stream.read(1 << 24):
                pass
    return folder


# The job's workers run at this niceness, below the main loop; the peer runs at it too, so that a machine loaded
# by others shares itself alike between both sides.
WORKER_NICENESS = 5


def peer_seconds_per_file(folder, make_argv):
    """The peer's mean wall and CPU seconds per file, one file at a time; None when the tool is missing or fails."""
    output_folder = os.path.join(benchlib.work_dir(), "processor-peer-output")
    os.makedirs(output_folder, exist_ok=True)
    total = 0.0
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for index in range(FILES):
        argv = make_argv(os.path.join(folder, "in%d.wav" % index), output_folder)
        if shutil.which(argv[0]) is None:
            return None, None
        seconds = benchlib.time_argv(["nice", "-n", str(WORKER_NICENESS), *argv], rounds=1)
        if seconds is None:
            return None, None
        total += seconds
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return total / FILES, cpu / FILES


def peer_parallel_seconds(folder, make_argv, at_once):
    """The peer's wall seconds for the whole batch, at most at_once files at a time; None when it is missing or
    fails."""
    output_folder = os.path.join(benchlib.work_dir(), "processor-peer-output")
    os.makedirs(output_folder, exist_ok=True)
    argvs = [make_argv(os.path.join(folder, "in%d.wav" % index), output_folder, index) for index in range(FILES)]
    if shutil.which(argvs[0][0]) is None:
        return None
    start = time.monotonic()
    running = []
    for argv in argvs:
        while len(running) >= at_once:
            if running.pop(0).wait() != 0:
                return None
        running.append(subprocess.Popen(["nice", "-n", str(WORKER_NICENESS), *argv], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
    if any(process.wait() != 0 for process in running):
        return None
    return time.monotonic() - start


def run_batch(name):
    """One of our batches, with the machine's load average right after it."""
    results = benchlib.runs("MediaProcessorsBenchmarks", "^%s/" % name, repetitions=1)
    entries = [entry for run_name, entry in results.items() if run_name.split("/")[0] == name]
    return (entries[0] if entries else None), os.getloadavg()[0]


def main():
    folder = make_inputs()
    os.environ["SONARIUM_PROCESSOR_BENCH_INPUTS"] = folder
    jobs = {"sBatchToWave16": "WAVE 44.1 kHz 16-bit 'POW2'", "sBatchToAppleLossless": "ALAC in MP4",
            "sBatchToFLAC": "FLAC 24-bit", "sBatchToMP3": "MP3", "sBatchNormalizeByPeak": "normalize by peak to 1.0"}
    # The same settings as ours, each file to a name of its own, for the batch run side by side.
    parallel_peers = {
        "sBatchToFLAC": ("flac -5, as many at once as our workers", lambda source, out, index: [
            "flac", "-5", "-s", "-f", "-o", os.path.join(out, "y%d.flac" % index), source]),
        "sBatchToMP3": ("lame -V5, as many at once as our workers", lambda source, out, index: [
            "lame", "--quiet", "--vbr-old", "-V5", "-q5", source, os.path.join(out, "y%d.mp3" % index)]),
    }
    peers = {
        "sBatchToWave16": ("sox rate -v dither -s", lambda source, out: [
            "sox", "-q", source, "-b", "16", os.path.join(out, "y.wav"), "rate", "-v", "44100", "dither", "-s"]),
        "sBatchToAppleLossless": ("ffmpeg -c:a alac", lambda source, out: [
            "ffmpeg", "-y", "-v", "error", "-i", source, "-c:a", "alac", os.path.join(out, "y.m4a")]),
        "sBatchToFLAC": ("flac -5", lambda source, out: parallel_peers["sBatchToFLAC"][1](source, out, 0)),
        "sBatchToMP3": ("lame -V5", lambda source, out: parallel_peers["sBatchToMP3"][1](source, out, 0)),
        "sBatchNormalizeByPeak": ("sox -D --norm", lambda source, out: [
            "sox", "-D", "--norm", source, os.path.join(out, "y.wav")]),
    }
    results = {}
    for name, (peer_name, make_argv) in peers.items():
        # Ours one worker, the peer and ours with one worker per core, one after another: a machine shared with
        # others changes its load by the minute.
        results[name + "OneWorker"] = run_batch(name + "OneWorker")
        peer, peer_cpu = peer_seconds_per_file(folder, make_argv)
        results[name] = run_batch(name)
        for suffix, mode in (("OneWorker", "one worker"), ("", "one worker per core")):
            job = "Batch of %d x %d s 48 kHz 24-bit stereo to %s, %s (per file, wall)" % (FILES, SECONDS, jobs[name],
                                                                                           mode)
            entry, load = results[name + suffix]
            if entry is None or entry.get("error_occurred"):
                benchlib.row(job, None, note=(entry or {}).get("error_message", "not run"))
                continue
            wall = entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
            cpu = entry["cpu_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
            note = ("batch wall %.1f s, cores used %.2f of %d, load %.1f, waited for a core %.1f s, CPU per file %.2f s, "
                    "peer's %s") % (wall, cpu / wall if wall > 0 else 0.0, os.cpu_count(), load,
                                    entry.get("run_delay_s", 0.0), cpu / FILES,
                                    "%.2f s" % peer_cpu if peer_cpu is not None else "not measured")
            benchlib.row(job, wall / FILES, peer, goal=1.0, reference_name=peer_name, note=note)
            benchlib.row("Batch to %s, %s: longest main-loop pass" % (jobs[name], mode), entry.get("longest_step_ms"),
                         ceiling=20.0, unit="ms",
                         note="on the main thread's CPU at most %.1f ms" % entry.get("longest_step_cpu_ms", 0.0))
            if suffix == "":
                benchlib.row("Batch to %s: peak memory added per worker" % jobs[name],
                             entry.get("peak_mib_per_worker"), ceiling=64.0, unit="MiB",
                             note="%d workers" % entry.get("workers", 0))
    for name, (peer_name, make_argv) in parallel_peers.items():
        entry, load = results[name]
        if entry is None or entry.get("error_occurred"):
            continue
        workers = entry.get("workers", 0) or os.cpu_count()
        peer = peer_parallel_seconds(folder, make_argv, int(workers))
        benchlib.row("Batch of %d x %d s to %s, one worker per core, whole batch (wall)" % (FILES, SECONDS, jobs[name]),
                     entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")], peer, goal=1.2,
                     reference_name=peer_name, note="%d workers, load %.1f" % (workers, load))
    for name in ("sBatchToWave16", "sBatchToFLAC", "sBatchToMP3"):
        (parallel, load), (serial, _) = results[name], results[name + "OneWorker"]
        if not parallel or not serial or parallel.get("error_occurred") or serial.get("error_occurred"):
            continue
        cores = len(os.sched_getaffinity(0))
        benchlib.row("Batch of %d x %d s to %s, one worker per core against one worker (wall)" % (
                         FILES, SECONDS, jobs[name]),
                     parallel["real_time"], serial["real_time"], goal=6.0 if cores >= 8 else None,
                     unit=parallel.get("time_unit", "s"), reference_name="one worker",
                     note="%d cores, %d workers, load %.1f, cores used %.2f against %.2f, waited for a core %.1f s "
                          "against %.1f s" % (cores, parallel.get("workers", 0), load,
                                              parallel["cpu_time"] / parallel["real_time"],
                                              serial["cpu_time"] / serial["real_time"],
                                              parallel.get("run_delay_s", 0.0), serial.get("run_delay_s", 0.0)))


if __name__ == "__main__":
    main()
