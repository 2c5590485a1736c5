"""MP4 files: ten minutes of 44.1 kHz 16-bit stereo WAVE made by sox, converted through the pipeline into M4A of
Apple Lossless and of AAC at 128 kbit/s (against ffmpeg -c:a alac and -c:a aac -b:a 128k, the same encoders),
decoded back (against ffmpeg -i x.m4a -f null -), and 1,000 tagged M4A files identified one by one (against one
mediainfo --Output=JSON over them all). One run each, but the decoding, which takes about a second, the median of
SONARIUM_BENCH_ROUNDS (5) on each side; goals 0.95, and 2 for identifying. Each job is compared twice: by wall time,
and by CPU time of every thread on both sides (both decode Apple Lossless on several threads), which a loaded
machine disturbs less; both from the same runs."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(600)
FILES = 20 if benchlib.SMOKE else 1000
DECODE_ROUNDS = 1 if benchlib.SMOKE else benchlib.ROUNDS


def make_folder():
    """Tagged five-second M4A files made by ffmpeg, copies of one."""
    folder = os.path.join(benchlib.work_dir(), "mp4-identify-%d" % FILES)
    if not os.path.isdir(folder):
        os.makedirs(folder + ".part", exist_ok=True)
        seed = os.path.join(folder + ".part", "0.m4a")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=5",
                        "-c:a", "aac", "-b:a", "128k", "-metadata", "title=Tone", "-metadata", "artist=Bench",
                        "-metadata", "track=3/12", "-metadata", "disc=1/2", "-metadata", "genre=Test", seed],
                       check=True)
        for index in range(1, FILES):
            shutil.copyfile(seed, os.path.join(folder + ".part", "%d.m4a" % index))
        os.replace(folder + ".part", folder)
    return folder


def main():
    wave = benchlib.tone_and_noise_wave(SECONDS)
    folder = make_folder()
    os.environ["SONARIUM_MP4_BENCH_INPUT"] = wave
    os.environ["SONARIUM_MP4_BENCH_FOLDER"] = folder
    work = benchlib.work_dir()
    alac = os.path.join(work, "mp4-ffmpeg-alac.m4a")
    aac = os.path.join(work, "mp4-ffmpeg-aac.m4a")
    ffmpeg = ["ffmpeg", "-v", "error", "-y", "-i", wave]
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    references = [
        ("sMP4EncodeALAC", "WAV to ALAC M4A, %d s of 44.1 kHz stereo" % SECONDS, ffmpeg + ["-c:a", "alac", alac],
         0.95, "ffmpeg -c:a alac"),
        ("sMP4EncodeAAC128", "WAV to AAC 128k M4A, %d s of 44.1 kHz stereo" % SECONDS,
         ffmpeg + ["-c:a", "aac", "-b:a", "128k", aac], 0.95, "ffmpeg -c:a aac -b:a 128k"),
        ("sMP4DecodeALAC", "ALAC M4A decoded, %d s" % SECONDS, ["ffmpeg", "-v", "error", "-i", alac, "-f", "null", "-"],
         0.95, "ffmpeg -f null"),
        ("sMP4DecodeAAC128", "AAC M4A decoded, %d s" % SECONDS, ["ffmpeg", "-v", "error", "-i", aac, "-f", "null", "-"],
         0.95, "ffmpeg -f null"),
        ("sMP4Identify", "%d tagged M4A files identified" % FILES, ["mediainfo", "--Output=JSON", *files], 2.0,
         "mediainfo --Output=JSON"),
    ]
    # The encodings first: the decodings read what they wrote.
    entries = {}
    for pattern, rounds in (("sMP4(Encode|Identify)", 1), ("sMP4Decode", DECODE_ROUNDS)):
        entries.update({name.split("/")[0]: entry for name, entry in
                        benchlib.runs("MediaProcessorsBenchmarks", pattern, repetitions=rounds).items()})
    measured = {name: benchlib.times_argv(argv, rounds=DECODE_ROUNDS if "Decode" in name else 1)
                for name, _, argv, _, _ in references}
    for index, (measure, field) in enumerate((("wall", "real_time"), ("CPU", "cpu_time"))):
        for name, job, argv, goal, reference_name in references:
            note = measure + " time"
            if "Encode" in name:
                note += ", through the pipeline directly, not the processor"
            if "Decode" in name and DECODE_ROUNDS > 1:
                note += ", median of %d rounds" % DECODE_ROUNDS
            entry = entries.get(name)
            benchlib.row(job, benchlib.entry_seconds(entry, field) if entry else None,
                         measured[name][index] if measured[name] else None, goal=goal,
                         reference_name=reference_name, note=note)


if __name__ == "__main__":
    main()
