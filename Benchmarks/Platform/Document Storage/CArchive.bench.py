"""The asset database's archive beside python3's plistlib: the same records (CArchiveBenchmarks.cpp, sFillAsset)
dumped as a binary property list and loaded and walked key by key, in this run; and our million-record write
and read with their peak memory."""

import os
import plistlib
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import benchlib  # noqa: E402

CATEGORIES = ["Ambience", "Foley", "Vehicles", "Weapons", "Weather", "Animals", "Crowds", "Music"]
PROGRAM = "PlatformBenchmarks"
# A smoke run's program has only the smallest size.
COUNT, MILLION = (1000, 1000) if benchlib.SMOKE else (100000, 1000000)


def asset(index):
    return {
        "name": "Asset %u.wav" % index,
        "path": "/Volumes/Library/Sounds/Folder %u/Asset %u.wav" % (index // 100, index),
        "category": CATEGORIES[index % 8],
        "subcategory": CATEGORIES[(index // 8) % 8],
        "description": "Recording %u, close perspective, take %u" % (index, index % 7),
        "format": "WAVE" if index % 3 == 0 else "AIFF",
        "library": "Field Recordings",
        "designer": "Designer %u" % (index % 40),
        "keywords": "door wood creak %u" % (index % 500),
        "microphone": "MS pair",
        "duration": 1.5 + index % 300,
        "created": 700000000.0 + index,
        "modified": 700000500.0 + index,
        "peak": -0.5 - index % 20,
        "loudness": -23.0 + index % 5,
        "sampleRate": 48000 if index % 2 == 0 else 96000,
        "channels": 1 + index % 2,
        "bits": 24,
        "size": 1000000 + 37 * index,
        "rating": index % 5,
        "timecode": index * 10,
        "isLooped": index % 4 == 0,
        "isMissing": False,
        "hasMarkers": True,
        "overview": bytes(64),
        "bookmark": bytes(24),
        "color": 0xFF0000FF,
        "identifier": 5000000000 + index,
        "markers": [index + i * 1000 for i in range(4)],
        "tags": [CATEGORIES[index % 8], "library"],
    }


def walk(root):
    """Every key of every record, as our read benchmark asks for them."""
    checksum = 0
    for record in root["assets"]:
        for key, value in record.items():
            if isinstance(value, (list, bytes, str)):
                checksum += len(value)
            elif isinstance(value, (bool, int)):
                checksum += int(value)
    return checksum


def our_run(name, count):
    """CPU seconds and peak resident MiB of one of our benchmarks, alone in its process."""
    entries = benchlib.runs(PROGRAM, "^%s/%d/" % (name, count), repetitions=1 if count > 100000 else benchlib.ROUNDS)
    entry = next(iter(entries.values()))
    seconds = entry["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
    return seconds, entry.get("peak RSS MiB")


def main():
    count = COUNT
    root = {"assets": [asset(i) for i in range(count)], "version": 7}
    # CPU times on both sides: the machine may be loaded. One round each: plistlib takes seconds here, in one
    # thread, within a few percent from round to round; the dump that gives the data to load is the round.
    start = time.process_time()
    data = plistlib.dumps(root, fmt=plistlib.FMT_BINARY)
    dump = time.process_time() - start
    load = benchlib.time_call(lambda: walk(plistlib.loads(data)), rounds=1, clock=time.process_time)

    write, _ = our_run("sArchiveWrite", count)
    read, _ = our_run("sArchiveRead", count)
    benchlib.row("archive write, 100k asset records of 30 keys", write, dump, goal=10.0, ceiling=1.0,
                 reference_name="plistlib.dumps")
    benchlib.row("archive open + read every key, 100k records", read, load, goal=10.0, ceiling=0.4,
                 reference_name="plistlib.loads + walk")

    write, write_peak = our_run("sArchiveWrite", MILLION)
    read, read_peak = our_run("sArchiveRead", MILLION)
    benchlib.row("archive write, 1,000,000 records", write, ceiling=10.0, note="peak %.0f MiB" % write_peak)
    benchlib.row("archive open + read every key, 1,000,000 records", read, ceiling=10.0,
                 note="peak %.0f MiB" % read_peak)
    benchlib.row("archive peak memory, 1,000,000 records written and read", max(write_peak, read_peak),
                 ceiling=2048.0, unit="MiB")


if __name__ == "__main__":
    main()
