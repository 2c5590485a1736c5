"""Conversions through the real pipeline on five minutes of 44.1 kHz 24-bit stereo made by sox: resampling to
48 kHz against sox's very high quality rate effect and narrowing to 16 bits against sox without dither (goals: at
least as fast), encoding to Apple Lossless and to AAC at 256 kbit/s into a packet sink that counts the packets
against ffmpeg encoding to its null muxer (goals: 0.95). Both sides are measured in CPU time of the whole process;
ffmpeg's start-up (its CPU time on a one-second input, about 0.1 s) is taken off its figure, which otherwise weighs
more the shorter the input. Five minutes, not ten: the times grow in proportion to the length;
SONARIUM_BENCH_SECONDS=600 measures the old length."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(300)


def make_input(seconds):
    return benchlib.sox_input("conversion-44k-24bit-stereo-%ds.wav" % seconds, (
        ["-b", "24", "-r", "44100", "-c", "2"], ["synth", str(seconds), "sine", "1000", "noise", "vol", "0.5"]))


ENCODINGS = (("sEncodeAppleLossless", "ALAC", ["-c:a", "alac"]),
             ("sEncodeAAC256", "AAC 256 kbit/s", ["-c:a", "aac", "-b:a", "256k"]))


def main():
    path, second = make_input(SECONDS), make_input(1)
    os.environ["SONARIUM_CONVERSION_BENCH_INPUT"] = path
    output = os.path.join(benchlib.work_dir(), "sox-conversion-output.wav")

    def ours():
        return {name.split("/")[0]: seconds for name, seconds in benchlib.ours_cpu(
            "MediaProcessorsBenchmarks", "sResample44To48|sNarrow24To16|sEncodeAppleLossless|sEncodeAAC256",
            repetitions=1).items()}

    def references():
        figures = {"sox rate": benchlib.cpu_time_argv(["sox", path, "-r", "48000", output, "rate", "-v"], rounds=1),
                   "sox -b 16": benchlib.cpu_time_argv(["sox", "-D", path, "-b", "16", output], rounds=1)}
        for name, _, options in ENCODINGS:
            for key, source in ((" ffmpeg", path), (" start-up", second)):
                figures[name + key] = benchlib.cpu_time_argv(
                    ["ffmpeg", "-v", "error", "-i", source, *options, "-f", "null", "-"], rounds=1)
        return figures

    figures = benchlib.interleaved(benchlib.LONG_ROUNDS, references, ours)
    benchlib.row("WAV 24-bit 44.1 -> 48 kHz, %d s stereo (CPU time)" % SECONDS, figures.get("sResample44To48"),
                 figures.get("sox rate"), goal=1.0, reference_name="sox rate -v")
    benchlib.row("WAV 24-bit -> 16-bit, %d s stereo (CPU time)" % SECONDS, figures.get("sNarrow24To16"),
                 figures.get("sox -b 16"), goal=1.0, reference_name="sox -D -b 16")
    for name, codec, _ in ENCODINGS:
        benchlib.row_past_start_up("WAV 24-bit to %s packet sink, %d s stereo (CPU time)" % (codec, SECONDS),
                                   figures.get(name), figures.get(name + " ffmpeg"), figures.get(name + " start-up"),
                                   0.95, "ffmpeg -f null")


if __name__ == "__main__":
    main()
