"""Importing folders: 10,000 small WAVE files (mono and stereo, 16 and 24 bit) imported into a new library from
listing to the end (header and metadata only), against mediainfo --Output=JSON over the same folder (CPU time of
each whole process, our reader thread included; goal 2x), and at least 2,000 files a second by the clock; then a
rescan of 100,000 unchanged files (in 100 folders) under 2 s, beside find -printf '%s %T@ %p' over the same tree;
and the longest main-loop pass of each run. Each identified file logs two lines; the log writes each at once but
leaves the sync to disk of plain lines to its own thread, so the clock row does not wait on the disk (goal: under
1.5x the CPU row)."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
FILES = 100 if SMOKE else 10000
RESCAN_FOLDERS = 2 if SMOKE else 100
RESCAN_FILES = 50 if SMOKE else 1000


def wave(channels, bits, frames, rate=44100):
    frame = channels * bits // 8
    data = bytes((i * 37) & 0xFF for i in range(frames * frame))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * frame, frame, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def make_folder(name, folders, files_per_folder):
    root = os.path.join(benchlib.work_dir(), name)
    if os.path.isdir(root):
        return root
    seeds = [wave(1, 16, 4410), wave(2, 16, 4410), wave(2, 24, 2205), wave(1, 24, 8820)]
    part = root + ".part"
    os.makedirs(part, exist_ok=True)
    for folder in range(folders):
        target = os.path.join(part, "Folder %03d" % folder) if folders > 1 else part
        os.makedirs(target, exist_ok=True)
        for index in range(files_per_folder):
            with open(os.path.join(target, "Take_%02d_%02d %05d.wav" % (index % 99 + 1, 1, index)), "wb") as out:
                out.write(seeds[index % len(seeds)])
    os.replace(part, root)
    return root


def main():
    folder = make_folder("import-%d" % FILES, 1, FILES)
    rescan = make_folder("rescan-%dx%d" % (RESCAN_FOLDERS, RESCAN_FILES), RESCAN_FOLDERS, RESCAN_FILES)
    os.environ["SONARIUM_IMPORT_BENCH_FOLDER"] = folder
    os.environ["SONARIUM_IMPORT_BENCH_RESCAN_FOLDER"] = rescan
    runs = {name.split("/")[0]: entry for name, entry in
            benchlib.runs("MediaProcessorsBenchmarks", "sImportNewLibrary|sRescanUnchanged", repetitions=1).items()}
    importing = runs.get("sImportNewLibrary", {})
    rescanning = runs.get("sRescanUnchanged", {})
    unit = benchlib._TIME_UNITS[importing.get("time_unit", "ms")]
    mediainfo = benchlib.cpu_time_argv(["mediainfo", "--Output=JSON", folder], rounds=1)
    find = benchlib.time_argv(["find", rescan, "-printf", "%s %T@ %p\n"], rounds=1)
    import_cpu = importing.get("cpu_time", 0) * unit or None
    import_wall = importing.get("real_time", 0) * unit or None
    benchlib.row("Importing %d small WAVE files (CPU time)" % FILES, import_cpu, mediainfo, goal=2.0,
                 reference_name="mediainfo --Output=JSON over the folder")
    benchlib.row("Importing %d small WAVE files (clock, 2,000 files a second)" % FILES, import_wall,
                 ceiling=FILES / 2000.0)
    benchlib.row("Importing %d small WAVE files (clock against CPU time, at most 1.5x)" % FILES, import_wall,
                 import_cpu, goal=1 / 1.5, reference_name="the CPU row")
    benchlib.row("Longest main-loop pass while importing", importing.get("longestPassMs"), unit="ms")
    benchlib.row("Rescanning %d unchanged files" % (RESCAN_FOLDERS * RESCAN_FILES),
                 rescanning.get("real_time", 0) * unit or None, find, ceiling=2.0,
                 reference_name="find -printf '%s %T@ %p'", note="ratio for information; the goal is the ceiling")
    benchlib.row("Longest main-loop pass while rescanning", rescanning.get("longestPassMs"), unit="ms")


if __name__ == "__main__":
    main()
