"""MP4 files: ten minutes of 44.1 kHz 16-bit stereo WAVE made by sox, converted through the pipeline into M4A of
Apple Lossless and of AAC at 128 kbit/s (against ffmpeg -c:a alac and -c:a aac -b:a 128k, the same encoders),
decoded back (against ffmpeg -i x.m4a -f null -), and 1,000 tagged M4A files identified one by one (against one
mediainfo --Output=JSON over them all). One run each, but the decoding, which takes about a second, the median of
SONARIUM_BENCH_ROUNDS (5) on each side; goals 0.95, and 2 for identifying. Each job is compared twice: by wall time,
and by CPU time of every thread on both sides (both decode Apple Lossless on several threads), which a loaded
machine disturbs less."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
FILES = 20 if SMOKE else 1000
DECODE_ROUNDS = 1 if SMOKE else benchlib.ROUNDS


def make_input():
    path = os.path.join(benchlib.work_dir(), "mp4-44k-16bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path + ".part.wav", "synth",
                        str(SECONDS), "sine", "440", "pinknoise", "gain", "-6"], check=True)
        os.replace(path + ".part.wav", path)
    return path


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
    wave = make_input()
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
    for measure, ours, reference in (("wall", benchlib.ours, benchlib.time_argv),
                                     ("CPU", benchlib.ours_cpu, benchlib.cpu_time_argv)):
        figures = {}
        # The encodings first: the decodings read what they wrote.
        for pattern, rounds in (("sMP4(Encode|Identify)", 1), ("sMP4Decode", DECODE_ROUNDS)):
            figures.update({name.split("/")[0]: seconds
                            for name, seconds in ours("MediaProcessorsBenchmarks", pattern, repetitions=rounds).items()})
        for name, job, argv, goal, reference_name in references:
            rounds = DECODE_ROUNDS if "Decode" in name else 1
            note = measure + " time"
            if "Encode" in name:
                note += ", through the pipeline directly, not the processor"
            if rounds > 1:
                note += ", median of %d rounds" % rounds
            benchlib.row(job, figures.get(name), reference(argv, rounds=rounds), goal=goal,
                         reference_name=reference_name, note=note)


if __name__ == "__main__":
    main()
