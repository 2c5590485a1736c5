"""The keyboard shuttle at speed 2 for 10 s over an hour-long WAVE file on the null device at real-time pace,
against plain playback of the same file for the same time in the same program: the process's CPU time (the
player's threads included) beyond plain playback's, the shuttle's ticks (at least 9,000 in 10 s) and no
underrun."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))))
import benchlib  # noqa: E402


def main():
    entries = benchlib.runs("UIBenchmarks", "^sPlayback", repetitions=benchlib.LONG_ROUNDS)
    plain = entries.get("sPlayback/shuttle:0/iterations:1/process_time/real_time")
    shuttle = entries.get("sPlayback/shuttle:1/iterations:1/process_time/real_time")
    if plain is None or shuttle is None:
        benchlib.row("keyboard shuttle at 2 for 10 s, CPU time beyond plain playback", None)
        return
    plain_cpu = benchlib.entry_seconds(plain, "cpu_time")
    shuttle_cpu = benchlib.entry_seconds(shuttle, "cpu_time")
    note = "%d ticks, %d underruns" % (shuttle.get("ticks", 0), shuttle.get("underruns", 0) + plain.get("underruns", 0))
    benchlib.row("keyboard shuttle at 2 for 10 s over a 1-hour WAVE, CPU time", shuttle_cpu, plain_cpu,
                 reference_name="plain playback for 10 s", note=note)
    benchlib.row("keyboard shuttle ticks in 10 s (at least 9,000)", shuttle.get("ticks"), unit="ticks",
                 note="underruns: %d" % shuttle.get("underruns", 0))


if __name__ == "__main__":
    main()
