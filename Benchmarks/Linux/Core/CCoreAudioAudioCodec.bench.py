"""The platform codecs' encoders on ten minutes of 44.1 kHz 16-bit stereo held in memory (Apple Lossless, AAC at
256 kbit/s, IMA ADPCM), against ffmpeg encoding the same WAVE file with the same libavcodec encoders to its null
muxer (goal: at least 0.95 of ffmpeg's speed; both use one core, measured in CPU time: on a loaded machine wall
time counts the waits for a core as much as the work)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    """A WAVE made once by sox, a tone on the left and noise on the right: noise keeps the lossless coder honest."""
    path = os.path.join(benchlib.work_dir(), "codecs-44k-16bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path + ".part.wav", "synth",
                        str(SECONDS), "sine", "440", "pinknoise", "gain", "-6"],
                       check=True)
        os.replace(path + ".part.wav", path)
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_CODEC_BENCH_INPUT"] = path
    figures = benchlib.ours_cpu("LinuxCoreBenchmarks", "sEncode", repetitions=benchlib.LONG_ROUNDS)
    jobs = [
        ("sEncodeAppleLossless", "Apple Lossless", ["-c:a", "alac"]),
        ("sEncodeAAC256", "AAC 256 kbit/s", ["-c:a", "aac", "-b:a", "256k"]),
        ("sEncodeIMAADPCM", "IMA ADPCM", ["-c:a", "adpcm_ima_qt"]),
    ]
    for name, label, codec in jobs:
        reference = benchlib.cpu_time_argv(["ffmpeg", "-v", "error", "-threads", "1", "-i", path] + codec +
                                           ["-f", "null", "-"], rounds=benchlib.LONG_ROUNDS)
        benchlib.row("%s encoding, %d s of 44.1 kHz stereo in memory (CPU time)" % (label, SECONDS), figures.get(name),
                     reference, goal=0.95, reference_name="ffmpeg -f null")


if __name__ == "__main__":
    main()
