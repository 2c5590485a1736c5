"""The platform codecs' encoders on five minutes of 44.1 kHz 16-bit stereo held in memory (Apple Lossless, AAC at
256 kbit/s, IMA ADPCM), against ffmpeg encoding the same WAVE file with the same libavcodec encoders to its null
muxer (goal: at least 0.95 of ffmpeg's speed; both use one core, measured in CPU time: on a loaded machine wall
time counts the waits for a core as much as the work), the two sides taking turns. ffmpeg's start-up (its CPU time
on a one-second input, 0.1 to 0.2 s) is taken off its figure: ours is timed inside a running program, and with the
start-up left in, the ratio grew as the input shortened. With it taken off, five minutes give ratios within the
spread of two runs at ten minutes, in half the time; SONARIUM_BENCH_SECONDS=600 measures the old length."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(300)


def main():
    path, second = benchlib.tone_and_noise_wave(SECONDS), benchlib.tone_and_noise_wave(1)
    os.environ["SONARIUM_CODEC_BENCH_INPUT"] = path
    jobs = [
        ("sEncodeAppleLossless", "Apple Lossless", ["-c:a", "alac"]),
        ("sEncodeAAC256", "AAC 256 kbit/s", ["-c:a", "aac", "-b:a", "256k"]),
        ("sEncodeIMAADPCM", "IMA ADPCM", ["-c:a", "adpcm_ima_qt"]),
    ]

    def ffmpeg(codec, source):
        return ["ffmpeg", "-v", "error", "-threads", "1", "-i", source] + codec + ["-f", "null", "-"]

    def references():
        figures = {}
        for name, _, codec in jobs:
            figures[name + " ffmpeg"] = benchlib.cpu_time_argv(ffmpeg(codec, path), rounds=1)
            figures[name + " start-up"] = benchlib.cpu_time_argv(ffmpeg(codec, second), rounds=1)
        return figures

    figures = benchlib.interleaved(benchlib.LONG_ROUNDS, references,
                                   lambda: benchlib.ours_cpu("HostAdaptersBenchmarks", "sEncode", repetitions=1))
    for name, label, _ in jobs:
        benchlib.row_past_start_up("%s encoding, %d s of 44.1 kHz stereo in memory (CPU time)" % (label, SECONDS),
                                   figures.get(name), figures.get(name + " ffmpeg"), figures.get(name + " start-up"),
                                   0.95, "ffmpeg -f null")


if __name__ == "__main__":
    main()
