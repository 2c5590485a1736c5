"""The player unit on the null device at real-time pace, with a 44.1 kHz 16-bit stereo FLAC made by sox resampled to
48 kHz: underruns over 30 s while every core is kept busy, and over 1000 head moves in 10 s (goal: none); the time
from start to the first frame played and from a scrubbing head move to its snippet, beside the device's slice
interval as measured in the same run (goal: within 2 intervals)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 30


def make_input():
    path = os.path.join(benchlib.work_dir(), "player-44k-16bit-stereo-%ds.flac" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path + ".part.flac", "synth",
                        str(max(SECONDS, 30)), "sine", "440", "pinknoise", "gain", "-6"], check=True)
        os.replace(path + ".part.flac", path)
    return path


def main():
    os.environ["SONARIUM_PLAYER_BENCH_INPUT"] = make_input()
    entries = benchlib.runs("HostAdaptersBenchmarks", "^sPlayer", repetitions=1)
    # Each runs once: Google Benchmark names them with their iteration count.
    load, moves, latency = (entries.get(name + "/iterations:1", {}) for name in ("sPlayerUnderrunsUnderLoad",
                                                                                "sPlayerHeadMoves", "sPlayerLatency"))
    benchlib.row("player underruns, %d s with every core busy" % SECONDS, load.get("underruns"), ceiling=0,
                 unit="underruns", note="goal: none")
    benchlib.row("player underruns, head moves every 10 ms", moves.get("underruns"), ceiling=0, unit="underruns",
                 note="goal: none")
    interval = latency.get("slice_interval_s")
    ceiling = (2 * interval) if interval else None
    note = "ceiling: 2 slice intervals of the device, %s s measured" % ("%.4f" % interval if interval else "not")
    benchlib.row("player start to first frame", latency.get("first_sample_s"), ceiling=ceiling, note=note)
    benchlib.row("player scrub to snippet", latency.get("scrub_s"), ceiling=ceiling, note=note)


if __name__ == "__main__":
    main()
