"""Ripping an audio CD: a 60-minute CUE/BIN image of 12 five-minute tracks (635 MB of noise, made by the run; 12
one-second tracks in a smoke run) ripped to 16-bit stereo WAVE through the CD reader unit and the conversion job on
the plain main loop, as the CD ripper runs it. Reading the image plainly, against dd cutting out each track and sox
writing it as WAVE, one track after another (goal: at least as fast), and against cd-paranoia -Z -B -w, which reads
every track of the image without verification (goal: at least as fast); reading through full paranoia, as from a
drive and so one track at a time, against cd-paranoia -B -w (goal: at least as fast). Also the longest pass of the main loop of each of our
runs (ceiling 50 ms). Ours and the references take turns round by round; the image is read once first."""

import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

TRACKS = 12
SECTORS_PER_TRACK = 75 if benchlib.SMOKE else 22500
SECTOR_BYTES = 2352
ROUNDS = 1 if benchlib.SMOKE else benchlib.LONG_ROUNDS


def cue_time(sector):
    return "%02d:%02d:%02d" % (sector // 4500, (sector // 75) % 60, sector % 75)


def make_image():
    """The sheet of the image, made once in the work folder."""
    name = "cd-%d-tracks-of-%d-sectors" % (TRACKS, SECTORS_PER_TRACK)
    cue = os.path.join(benchlib.work_dir(), name + ".cue")
    if os.path.exists(cue):
        return cue
    bin_path = os.path.join(benchlib.work_dir(), name + ".bin")
    generator = random.Random(1)
    chunk = 75 * SECTOR_BYTES
    with open(bin_path + ".part", "wb") as out:
        for _ in range(TRACKS * SECTORS_PER_TRACK // 75):
            out.write(generator.randbytes(chunk))
    os.replace(bin_path + ".part", bin_path)
    lines = ['FILE "%s" BINARY' % os.path.basename(bin_path)]
    for track in range(TRACKS):
        lines += ["  TRACK %02d AUDIO" % (track + 1), "    INDEX 01 " + cue_time(track * SECTORS_PER_TRACK)]
    with open(cue + ".part", "w") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(cue + ".part", cue)
    return cue


def read_once(path):
    with open(path, "rb") as stream:
        while stream.read(1 << 24):
            pass


def empty_folder(name):
    folder = os.path.join(benchlib.work_dir(), name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def run_timed(argv_list, cwd):
    """Wall seconds of running the argument vectors one after another in the folder; None when a tool is missing
    or fails."""
    for argv in argv_list:
        if shutil.which(argv[0]) is None:
            return None
    start = time.perf_counter()
    for argv in argv_list:
        result = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if result.returncode != 0:
            print("reference failed (%d): %s" % (result.returncode, " ".join(argv)), file=sys.stderr)
            return None
    return time.perf_counter() - start


def dd_and_sox(bin_path):
    folder = empty_folder("cd-rip-dd-sox")
    argv_list = []
    for track in range(TRACKS):
        raw = "track%02d.raw" % (track + 1)
        argv_list.append(["dd", "if=" + bin_path, "of=" + raw, "bs=%d" % SECTOR_BYTES,
                          "skip=%d" % (track * SECTORS_PER_TRACK), "count=%d" % SECTORS_PER_TRACK, "status=none"])
        argv_list.append(["sox", "-t", "raw", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", "-L", raw,
                          "track%02d.wav" % (track + 1)])
    return run_timed(argv_list, folder)


def cd_paranoia(cue, options):
    folder = empty_folder("cd-rip-cd-paranoia")
    return run_timed([["cd-paranoia", "-d", cue, *options, "-B", "-w", "1-"]], folder)


def ours(name):
    entries = benchlib.runs("MediaProcessorsBenchmarks", "^%s/" % name, repetitions=1)
    entry = next((entry for run_name, entry in entries.items() if run_name.split("/")[0] == name), None)
    if entry is None or entry.get("error_occurred"):
        return {name: None, name + " pass": None, name + " workers": None}
    return {name: benchlib.entry_seconds(entry), name + " pass": entry.get("longest_step_ms"),
            name + " workers": entry.get("workers")}


def main():
    cue = make_image()
    bin_path = cue[:-4] + ".bin"
    read_once(bin_path)
    os.environ["SONARIUM_CD_BENCH_IMAGE"] = cue
    minutes = TRACKS * SECTORS_PER_TRACK / 75.0 / 60.0
    figures = benchlib.interleaved(
        ROUNDS,
        lambda: ours("sRipImagePlainReads"),
        lambda: {"dd + sox": dd_and_sox(bin_path)},
        lambda: {"cd-paranoia -Z": cd_paranoia(cue, ["-Z"])},
        lambda: ours("sRipImageFullParanoia"),
        lambda: {"cd-paranoia": cd_paranoia(cue, [])})
    load = os.getloadavg()[0]
    note = "%d rounds, load %.1f, %d cores, %s workers" % (
        ROUNDS, load, len(os.sched_getaffinity(0)), "%d" % figures["sRipImagePlainReads workers"]
        if "sRipImagePlainReads workers" in figures else "?")
    job = "Rip a %.3g-minute %d-track CUE/BIN image to WAVE" % (minutes, TRACKS)
    plain = figures.get("sRipImagePlainReads")
    benchlib.row(job + ", plain reads (wall)", plain, figures.get("dd + sox"), goal=1.0,
                 reference_name="dd + sox per track", note=note)
    benchlib.row(job + ", plain reads (wall)", plain, figures.get("cd-paranoia -Z"), goal=1.0,
                 reference_name='cd-paranoia -Z -B -w "1-"', note=note)
    benchlib.row(job + ", full paranoia (wall)", figures.get("sRipImageFullParanoia"), figures.get("cd-paranoia"),
                 goal=1.0, reference_name='cd-paranoia -B -w "1-"', note=note)
    for name, mode in (("sRipImagePlainReads", "plain reads"), ("sRipImageFullParanoia", "full paranoia")):
        benchlib.row("%s, %s: longest main-loop pass" % (job, mode), figures.get(name + " pass"), ceiling=50.0,
                     unit="ms")


if __name__ == "__main__":
    main()
