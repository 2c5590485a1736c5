"""MP4 files: ten minutes of 44.1 kHz 16-bit stereo WAVE made by sox, converted through the pipeline into M4A of
Apple Lossless and of AAC at 128 kbit/s (against ffmpeg -c:a alac and -c:a aac -b:a 128k, the same encoders),
decoded back (against ffmpeg -i x.m4a -f null -), and 1,000 tagged M4A files identified one by one (against one
mediainfo --Output=JSON over them all). One run each; goals 0.95, and 2 for identifying."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
FILES = 20 if SMOKE else 1000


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
    figures = {name.split("/")[0]: seconds
               for name, seconds in benchlib.ours("MediaProcessorsBenchmarks", "sMP4", repetitions=1).items()}
    work = benchlib.work_dir()
    alac = os.path.join(work, "mp4-ffmpeg-alac.m4a")
    aac = os.path.join(work, "mp4-ffmpeg-aac.m4a")
    ffmpeg = ["ffmpeg", "-v", "error", "-y", "-i", wave]
    encode_alac = benchlib.time_argv(ffmpeg + ["-c:a", "alac", alac], rounds=1)
    encode_aac = benchlib.time_argv(ffmpeg + ["-c:a", "aac", "-b:a", "128k", aac], rounds=1)
    decode_alac = benchlib.time_argv(["ffmpeg", "-v", "error", "-i", alac, "-f", "null", "-"], rounds=1)
    decode_aac = benchlib.time_argv(["ffmpeg", "-v", "error", "-i", aac, "-f", "null", "-"], rounds=1)
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    identify = benchlib.time_argv(["mediainfo", "--Output=JSON", *files], rounds=1)
    note = "through the pipeline directly, not the processor"
    benchlib.row("WAV to ALAC M4A, %d s of 44.1 kHz stereo" % SECONDS, figures.get("sMP4EncodeALAC"), encode_alac,
                 goal=0.95, reference_name="ffmpeg -c:a alac", note=note)
    benchlib.row("WAV to AAC 128k M4A, %d s of 44.1 kHz stereo" % SECONDS, figures.get("sMP4EncodeAAC128"),
                 encode_aac, goal=0.95, reference_name="ffmpeg -c:a aac -b:a 128k", note=note)
    benchlib.row("ALAC M4A decoded, %d s" % SECONDS, figures.get("sMP4DecodeALAC"), decode_alac, goal=0.95,
                 reference_name="ffmpeg -f null")
    benchlib.row("AAC M4A decoded, %d s" % SECONDS, figures.get("sMP4DecodeAAC128"), decode_aac, goal=0.95,
                 reference_name="ffmpeg -f null")
    benchlib.row("%d tagged M4A files identified" % FILES, figures.get("sMP4Identify"), identify, goal=2.0,
                 reference_name="mediainfo --Output=JSON")


if __name__ == "__main__":
    main()
