"""Parsing ID3v2 tags as the library import does, beside mutagen parsing the same bytes (timed inside Python,
through Debian's interpreter that has the package). Goal: at least 20 times mutagen's rate, also for a WAVE file's
tag and broadcast extension together (mutagen plus struct over the same bytes); the broadcast extension alone is
shown without a goal."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "MediaModelBenchmarks"
GOAL = 20.0
PYTHON = "/usr/bin/python3"
MUTAGEN_TIMER = r"""
import io, struct, sys, time, statistics
import mutagen.id3
data = open(sys.argv[1], "rb").read()
tags, position = [], 0
while position < len(data):
    (size,) = struct.unpack_from("<I", data, position)
    tags.append(data[position + 4:position + 4 + size])
    position += 4 + size
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    for tag in tags:
        mutagen.id3.ID3(io.BytesIO(tag))
    times.append(time.perf_counter() - start)
print(len(tags), statistics.median(times))
"""


BEXT_TIMER = r"""
import io, struct, sys, time, statistics
data = open(sys.argv[1], "rb").read()
chunks = [data[position:position + 602] for position in range(0, len(data), 602)]
tags = []
if sys.argv[3] != "-":
    import mutagen.id3
    tagData, position = open(sys.argv[3], "rb").read(), 0
    while position < len(tagData):
        (size,) = struct.unpack_from("<I", tagData, position)
        tags.append(tagData[position + 4:position + 4 + size])
        position += 4 + size
def text(field):
    return field.split(b"\0", 1)[0].decode("utf-8", "replace")
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    for index, chunk in enumerate(chunks):
        if tags:
            mutagen.id3.ID3(io.BytesIO(tags[index]))
        f = struct.unpack("<256s32s32s10s8sQH64s190s", chunk)
        values = (text(f[0]), text(f[1]), text(f[3]), text(f[4]), f[5], f[5] / 48000.0)
    times.append(time.perf_counter() - start)
print(len(chunks), statistics.median(times))
"""


def struct_seconds(bext_path, tag_path):
    """Seconds for all broadcast extensions (with mutagen on the tags when a tag file is given), and their count."""
    if tag_path != "-" and subprocess.run([PYTHON, "-c", "import mutagen.id3"],
                                          stderr=subprocess.DEVNULL).returncode != 0:
        return None, 0
    output = subprocess.run([PYTHON, "-c", BEXT_TIMER, bext_path, str(max(1, benchlib.ROUNDS // 2)), tag_path],
                            check=True, stdout=subprocess.PIPE, text=True).stdout.split()
    return float(output[1]), int(output[0])


def mutagen_seconds(path):
    """Seconds for all tags of the file, and their count; (None, 0) without mutagen."""
    if subprocess.run([PYTHON, "-c", "import mutagen.id3"], stderr=subprocess.DEVNULL).returncode != 0:
        return None, 0
    output = subprocess.run([PYTHON, "-c", MUTAGEN_TIMER, path, str(max(1, benchlib.ROUNDS // 2))], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.split()
    return float(output[1]), int(output[0])


prefix = os.path.join(benchlib.work_dir(), "id3-tags")
os.environ["SONARIUM_ID3_BENCH_TAGS"] = prefix
figures = benchlib.ours(PROGRAM, "^sParseID3v2Tags")
for version in (3, 4):
    name = next((key for key in figures if key.startswith("sParseID3v2Tags/version:%d/" % version)), None)
    ours = figures.get(name)
    path = "%s-2.%d.bin" % (prefix, version)
    theirs, count = mutagen_seconds(path) if os.path.exists(path) else (None, 0)
    # The program writes the tags again on every run; they are large (64 KiB pictures).
    if os.path.exists(path):
        os.remove(path)
    count = count or (int(name.rsplit(":", 1)[1]) if name else 0)
    note = "files/s: ours %.0f" % (count / ours) if ours else ""
    if theirs:
        note += ", mutagen %.0f" % (count / theirs)
    benchlib.row("ID3v2.%d tags (12 texts, TRCK, year, COMM, 2 TXXX, 64 KiB APIC, padding) parsed, %d files"
                 % (version, count), ours, theirs, goal=GOAL, reference_name="mutagen.id3.ID3 (Python)", note=note)

figures = benchlib.ours(PROGRAM, "^(sParseID3v2TagsWithBroadcastExtensions|sParseBroadcastExtensions)/")
bext_path = prefix + "-bext.bin"
tag_path = "%s-2.3.bin" % prefix
for key, with_tags in (("sParseID3v2TagsWithBroadcastExtensions/", True), ("sParseBroadcastExtensions/", False)):
    name = next((figure for figure in figures if figure.startswith(key)), None)
    ours = figures.get(name)
    theirs, count = (struct_seconds(bext_path, tag_path if with_tags else "-")
                     if os.path.exists(bext_path) and (os.path.exists(tag_path) or not with_tags) else (None, 0))
    count = count or (int(name.rsplit(":", 1)[1]) if name else 0)
    note = "files/s: ours %.0f" % (count / ours) if ours else ""
    if theirs:
        note += ", reference %.0f" % (count / theirs)
    if with_tags:
        benchlib.row("ID3v2.3 tag and 602-byte bext of a WAVE file parsed together, %d files" % count, ours, theirs,
                     goal=GOAL, reference_name="mutagen.id3.ID3 + struct.unpack (Python)", note=note)
    else:
        benchlib.row("602-byte bext parsed alone, %d chunks" % count, ours, theirs,
                     reference_name="struct.unpack (Python)", note=note)
for path in (bext_path, tag_path):
    if os.path.exists(path):
        os.remove(path)
