"""The converter unit alone turning five minutes of 44.1 kHz 24-bit stereo held in memory into 48 kHz 24-bit,
against sox doing the same on the raw file at its very high quality without dither (goal: at least sox's speed;
both use one core), in CPU time, the two sides taking turns: on a loaded machine wall time counts the waits for a
core as much as the work. Five minutes, not ten: both times grow in proportion to the length and sox starts in
about 10 ms; SONARIUM_BENCH_SECONDS=600 measures the old length."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(300)


def make_input():
    """Raw 24-bit stereo made once by sox: a tone on the left and noise on the right."""
    return benchlib.sox_input("converter-44k-24bit-stereo-%ds.raw" % SECONDS, (
        ["-r", "44100", "-c", "2", "-b", "24", "-e", "signed-integer", "-t", "raw"],
        ["synth", str(SECONDS), "sine", "440", "pinknoise", "gain", "-6"]))


def main():
    path = make_input()
    os.environ["SONARIUM_CONVERTER_BENCH_INPUT"] = path
    sox = ["sox", "--single-threaded", "-D", "-t", "s24", "-r", "44100", "-c", "2", path, "-t", "s24", "-r", "48000",
           "/dev/null", "rate", "-v"]
    figures = benchlib.interleaved(
        benchlib.LONG_ROUNDS, lambda: benchlib.ours_cpu("HostAdaptersBenchmarks", "sConvert44100To48000", repetitions=1),
        lambda: {"sox": benchlib.cpu_time_argv(sox, rounds=1)})
    benchlib.row("44.1 to 48 kHz, 24-bit stereo, %d s in memory (converter unit, CPU time)" % SECONDS,
                 figures.get("sConvert44100To48000"), figures.get("sox"), goal=1.0, reference_name="sox -D rate -v")


if __name__ == "__main__":
    main()
