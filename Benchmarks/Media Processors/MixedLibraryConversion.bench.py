"""A mixed library of 63 files of 10 to 20 s in nested folders (WAVE 16 and 24-bit at 44.1, 48 and 96 kHz in mono,
stereo and 5.1, Broadcast WAVE, AIFF, FLAC, MP3 with ID3 tags, AAC in M4A, Ogg Vorbis) converted to MP3 by the job
with eight workers and the encoder's defaults, against lame run eight files at a time on the same files with the
settings our defaults give (the old VBR routine, -V 5, -q 5): a file lame cannot read itself (FLAC, M4A, Ogg, more
than two channels) is decoded to WAVE by ffmpeg into a pipe that lame encodes from, a 96 kHz one resampled by lame
to 48 kHz, as ours writes it. The reference runs at the niceness of the job's workers. Taken turn by turn with
ours. Reported: the wall time (with the cores each side kept busy, CPU time / wall time) and the CPU seconds of
each side, with no goal."""

import concurrent.futures
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

WORKERS = 8
# The job's workers run at this niceness; the reference runs at it too.
WORKER_NICENESS = 5
LAME_SETTINGS = ["--quiet", "--vbr-old", "-V", "5", "-q", "5"]

# The kinds of file, three of each, with their folder: (folder, stem, extension, rate, bits, channels, maker).
# A maker turns a sox-made WAVE "@in" into the file "@out"; none when sox writes the file itself.
FIVE_ONE = ["ffmpeg", "-v", "error", "-y", "-i", "@in", "-af", "aformat=channel_layouts=5.1", "-c:a", "@pcm", "@out"]
KINDS = (
    ("", "Mono take", "wav", 44100, 16, 1, None),
    ("", "Stereo mix", "wav", 44100, 16, 2, None),
    ("Sessions", "Overdub", "wav", 48000, 16, 2, None),
    ("Sessions", "Vocal", "wav", 48000, 24, 1, None),
    ("Sessions/Takes", "Room", "wav", 48000, 24, 2, None),
    ("Sessions/Takes", "Hi-res", "wav", 96000, 24, 2, None),
    ("Sessions/Takes", "Hi-res mono", "wav", 96000, 16, 1, None),
    ("Surround", "Stem 5.1", "wav", 48000, 24, 6, FIVE_ONE),
    ("Surround", "Trailer 5.1", "wav", 44100, 16, 6, FIVE_ONE),
    ("Surround/Masters", "Score 5.1", "wav", 96000, 24, 6, FIVE_ONE),
    ("Field/D\u00eda 1", "Broadcast", "wav", 48000, 16, 2,
     ["ffmpeg", "-v", "error", "-y", "-i", "@in", "-write_bext", "1", "-metadata", "description=North wall",
      "-metadata", "originator=Desk", "-c:a", "@pcm", "@out"]),
    ("Field/D\u00eda 1", "Broadcast mono", "wav", 48000, 24, 1,
     ["ffmpeg", "-v", "error", "-y", "-i", "@in", "-write_bext", "1", "-metadata", "description=Caf\u00e9 ambience",
      "-c:a", "@pcm", "@out"]),
    ("Field", "Interchange", "aif", 44100, 16, 2, None),
    ("Field", "Interchange mono", "aif", 48000, 24, 1, None),
    ("Music", "Lossless", "flac", 44100, 16, 2, ["flac", "-s", "-f", "-o", "@out", "@in"]),
    ("Music", "Lossless hi-res", "flac", 96000, 24, 2, ["flac", "-s", "-f", "-o", "@out", "@in"]),
    ("Music/Album", "Song", "mp3", 44100, 16, 2,
     ["lame", "--quiet", "--add-id3v2", "--tt", "Song", "--ta", "Band", "--tl", "Album", "@in", "@out"]),
    ("Music/Album", "Demo", "mp3", 48000, 16, 1, ["lame", "--quiet", "--id3v1-only", "--tt", "Demo", "@in", "@out"]),
    ("Music/Album/Bonus", "Track", "m4a", 44100, 16, 2,
     ["ffmpeg", "-v", "error", "-y", "-i", "@in", "-c:a", "aac", "-b:a", "128k", "@out"]),
    ("Music/Album/Bonus", "Voice memo", "m4a", 48000, 16, 1,
     ["ffmpeg", "-v", "error", "-y", "-i", "@in", "-c:a", "aac", "-b:a", "64k", "@out"]),
    ("Music/Vorbis", "Stream", "ogg", 44100, 16, 2, ["oggenc", "-Q", "-o", "@out", "@in"]),
)
COPIES = 3
# lame reads these itself when they have one or two channels.
LAME_READS = ("wav", "aif", "mp3")


class Source:
    """One file of the library: its path below the library's folder and how it is made."""

    def __init__(self, kind_index, copy):
        self.folder, stem, self.extension, self.rate, self.bits, self.channels, self.maker = KINDS[kind_index]
        self.relative = os.path.join(self.folder, "%s %d.%s" % (stem, copy + 1, self.extension))
        # 10 to 20 s, a length of its own, and a tone of its own.
        self.seconds = benchlib.seconds(10 + (kind_index * 3 + copy * 7) % 11)
        self.frequency = 110 * (kind_index + 2) + 20 * copy

    def make(self, path):
        # Pink noise under a tone: noise keeps the encoders as busy as music does. sox writes two channels of a
        # 5.1 file, which ffmpeg then lays out.
        sox = ["sox", "-R", "-n", "-r", str(self.rate), "-b", str(self.bits), "-c", str(min(self.channels, 2))]
        tone = ["synth", str(self.seconds), "pinknoise", "synth", str(self.seconds), "sine", "mix",
                str(self.frequency), "gain", "-8"]
        part = path + ".part." + self.extension
        if self.maker is None:
            subprocess.run([*sox, part, *tone], check=True)
        else:
            with tempfile.TemporaryDirectory() as scratch:
                made = os.path.join(scratch, "tone.wav")
                subprocess.run([*sox, made, *tone], check=True)
                values = {"@in": made, "@out": part, "@pcm": "pcm_s%dle" % self.bits}
                subprocess.run([values.get(argument, argument) for argument in self.maker], check=True)
        os.replace(part, path)


SOURCES = [Source(kind_index, copy) for kind_index in range(len(KINDS)) for copy in range(COPIES)]


def make_library():
    """The library's folder, made once in the work folder; its files read once so that neither side pays for the
    first read from disk."""
    top = os.path.join(benchlib.work_dir(), "mixed-library-%d-files-from-%ds" % (len(SOURCES), benchlib.seconds(10)))
    for source in SOURCES:
        path = os.path.join(top, source.relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path):
            source.make(path)
        with open(path, "rb") as stream:
            while stream.read(1 << 24):
                pass
    return top


def lame_argv(source, rate, output):
    resample = ["--resample", "48"] if rate > 48000 else []
    return ["nice", "-n", str(WORKER_NICENESS), "lame", *LAME_SETTINGS, *resample, source, output]


def convert_one(source, path, output):
    """One file through lame, from a pipe of ffmpeg's WAVE when lame cannot read it itself; true when both ended
    well."""
    if source.extension in LAME_READS and source.channels <= 2:
        return subprocess.run(lame_argv(path, source.rate, output), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    down_mix = ["-ac", "2"] if source.channels > 2 else []
    decoder = subprocess.Popen(["nice", "-n", str(WORKER_NICENESS), "ffmpeg", "-v", "error", "-nostdin", "-i",
                                path, *down_mix, "-c:a", "pcm_s16le", "-f", "wav", "-"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    encoder = subprocess.run(lame_argv("-", source.rate, output), stdin=decoder.stdout, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    decoder.stdout.close()
    return (decoder.wait() == 0) and (encoder.returncode == 0)


def reference(top, output):
    """Wall and CPU seconds of the library through lame, eight files at a time; None for both when a tool is
    missing or a file failed."""
    if shutil.which("lame") is None or shutil.which("ffmpeg") is None:
        return None, None
    jobs = [(source, os.path.join(top, source.relative), os.path.join(output, "%02d.mp3" % index))
            for index, source in enumerate(SOURCES)]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        ended_well = list(pool.map(lambda job: convert_one(*job), jobs))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if not all(ended_well):
        print("lame failed on %d files" % ended_well.count(False), file=sys.stderr)
        return None, None
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def ours():
    entries = benchlib.runs("MediaProcessorsBenchmarks", "^sMixedLibraryToMP3EightWorkers/", repetitions=1)
    entry = next(iter(entries.values()), None)
    if entry is None or entry.get("error_occurred"):
        print("our batch: %s" % (entry or {}).get("error_message", "not run"), file=sys.stderr)
        return {"ours": None, "ours_cpu": None}
    return {"ours": benchlib.entry_seconds(entry), "ours_cpu": benchlib.entry_seconds(entry, "cpu_time")}


def main():
    top = make_library()
    os.environ["SONARIUM_MIXED_LIBRARY_BENCH_INPUTS"] = top
    output = tempfile.mkdtemp(prefix="mixed-library-lame-", dir=benchlib.work_dir())
    try:
        def lame_batch():
            wall, cpu = reference(top, output)
            return {"lame": wall, "lame_cpu": cpu}

        measured = benchlib.interleaved(1 if benchlib.SMOKE else benchlib.LONG_ROUNDS, ours, lame_batch)
    finally:
        shutil.rmtree(output, ignore_errors=True)
    job = "Mixed library of %d files to MP3, %d workers" % (len(SOURCES), WORKERS)
    reference_name = "lame (ffmpeg's pipe where needed), %d at a time" % WORKERS
    cores = ["%.1f" % (measured[cpu] / measured[wall]) if measured.get(wall) else "-"
             for wall, cpu in (("ours", "ours_cpu"), ("lame", "lame_cpu"))]
    benchlib.row(job + " (wall)", measured.get("ours"), measured.get("lame"), reference_name=reference_name,
                 note="cores used %s against %s, load %.1f" % (*cores, os.getloadavg()[0]))
    benchlib.row(job + " (CPU)", measured.get("ours_cpu"), measured.get("lame_cpu"), reference_name=reference_name)


if __name__ == "__main__":
    main()
