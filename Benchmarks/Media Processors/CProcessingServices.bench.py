"""Conversions through the real pipeline on ten minutes of 44.1 kHz 24-bit stereo made by sox: resampling to
48 kHz against sox's very high quality rate effect and narrowing to 16 bits against sox without dither (goals: at
least as fast), encoding to Apple Lossless and to AAC at 256 kbit/s into a packet sink that counts the packets
against ffmpeg encoding to its null muxer (goals: 0.95). Both sides are measured in CPU time of the whole process."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    path = os.path.join(benchlib.work_dir(), "conversion-44k-24bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-b", "24", "-r", "44100", "-c", "2", path + ".part.wav", "synth",
                        str(SECONDS), "sine", "1000", "noise", "vol", "0.5"], check=True)
        os.replace(path + ".part.wav", path)
    return path


def main():
    path = make_input()
    os.environ["SONARIUM_CONVERSION_BENCH_INPUT"] = path
    cpu = {name.split("/")[0]: seconds for name, seconds in benchlib.ours_cpu(
        "MediaProcessorsBenchmarks", "sResample44To48|sNarrow24To16|sEncodeAppleLossless|sEncodeAAC256",
        repetitions=benchlib.LONG_ROUNDS).items()}
    output = os.path.join(benchlib.work_dir(), "sox-conversion-output.wav")
    resample = benchlib.cpu_time_argv(["sox", path, "-r", "48000", output, "rate", "-v"], rounds=benchlib.LONG_ROUNDS)
    narrow = benchlib.cpu_time_argv(["sox", "-D", path, "-b", "16", output], rounds=benchlib.LONG_ROUNDS)
    benchlib.row("WAV 24-bit 44.1 -> 48 kHz, %d s stereo (CPU time)" % SECONDS, cpu.get("sResample44To48"),
                 resample, goal=1.0, reference_name="sox rate -v")
    benchlib.row("WAV 24-bit -> 16-bit, %d s stereo (CPU time)" % SECONDS, cpu.get("sNarrow24To16"), narrow,
                 goal=1.0, reference_name="sox -D -b 16")
    for name, codec, options in (("sEncodeAppleLossless", "ALAC", ["-c:a", "alac"]),
                                 ("sEncodeAAC256", "AAC 256 kbit/s", ["-c:a", "aac", "-b:a", "256k"])):
        reference = benchlib.cpu_time_argv(["ffmpeg", "-v", "error", "-i", path, *options, "-f", "null", "-"],
                                           rounds=benchlib.LONG_ROUNDS)
        benchlib.row("WAV 24-bit to %s packet sink, %d s stereo (CPU time)" % (codec, SECONDS), cpu.get(name),
                     reference, goal=0.95, reference_name="ffmpeg -f null")


if __name__ == "__main__":
    main()
