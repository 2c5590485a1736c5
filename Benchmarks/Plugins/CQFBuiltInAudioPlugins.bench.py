"""A ten-minute 44.1 kHz 16-bit stereo WAVE file through the processor with one built-in plug-in, no dithering, to
16-bit WAVE, against sox -D doing the same to the same file: gain 0.5, invert, DC offset 0.1, swap, insert silence
(2 s at the beginning), fixed trim (2 s at each end), automatic trim (speed only: sox trims silence at both ends by
reversing twice), and reverse (blocks turned around by the plug-in and written in reverse order, against sox
reverse). Goal: at least as fast (wall time) each. Also reported: the peak memory of the automatic trim of a file
ending in thirty minutes of silence, and in each row the time and CPU time of the same conversion without a
plug-in, the floor of them all."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
SILENCE_SECONDS = 3 if SMOKE else 1800


def make_input(name, synth):
    path = os.path.join(benchlib.work_dir(), name)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", path + ".part.wav", *synth], check=True)
        os.replace(path + ".part.wav", path)
    # Read once, so that neither side pays for the first read from disk.
    with open(path, "rb") as stream:
        while stream.read(1 << 24):
            pass
    return path


JOBS = [
    ("sGain", "gain 0.5", ["vol", "0.5"]),
    ("sInvert", "invert", ["vol", "-1"]),
    ("sDCOffset", "DC offset 0.1", ["dcshift", "0.1"]),
    ("sSwapChannels", "swap channels", ["swap"]),
    ("sInsertSilence", "insert 2 s of silence", ["pad", "2"]),
    ("sFixedTrim", "fixed trim of 2 s at each end", ["trim", "2", "-2"]),
    ("sAutomaticTrim", "automatic trim", ["silence", "1", "0.01", "10%", "reverse", "silence", "1", "0.01", "10%",
                                          "reverse"]),
    ("sReverse", "reverse", ["reverse"]),
]


def main():
    source = make_input("plugin-44k-16bit-stereo-%ds.wav" % SECONDS,
                        ["synth", str(SECONDS), "sine", "440", "noise", "vol", "0.5"])
    trim_source = make_input("plugin-trim-%ds-then-%ds-silence.wav" % (SECONDS, SILENCE_SECONDS),
                             ["synth", str(SECONDS), "sine", "440", "vol", "0.5", "pad", "0", str(SILENCE_SECONDS)])
    os.environ["SONARIUM_PLUGIN_BENCH_INPUT"] = source
    os.environ["SONARIUM_PLUGIN_BENCH_TRIM_INPUT"] = trim_source
    names = "|".join(["sNoPlugin"] + [name for name, _, _ in JOBS])
    results = benchlib.runs("PluginsBenchmarks", "^(%s)/" % names, repetitions=benchlib.LONG_ROUNDS)
    results = {name.split("/")[0]: entry for name, entry in results.items()}
    output = os.path.join(benchlib.work_dir(), "plugin-peer-output.wav")
    floor = results.get("sNoPlugin")
    floor_note = ""
    if floor is not None and not floor.get("error_occurred"):
        unit = benchlib._TIME_UNITS[floor.get("time_unit", "ns")]
        floor_note = "; without a plug-in %.2f s (CPU %.2f s)" % (floor["real_time"] * unit, floor["cpu_time"] * unit)
    for name, job, effects in JOBS:
        title = "%d s 44.1 kHz 16-bit stereo WAVE, %s (wall)" % (SECONDS, job)
        entry = results.get(name)
        if entry is None or entry.get("error_occurred"):
            benchlib.row(title, None, note=(entry or {}).get("error_message", "not run"))
            continue
        ours = entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
        peer = benchlib.time_argv(["sox", "-D", source, output, *effects], rounds=benchlib.LONG_ROUNDS)
        unit = benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
        note = "CPU %.2f s" % (entry["cpu_time"] * unit)
        if "longest_step_ms" in entry:
            note += ", longest step %.1f ms" % entry["longest_step_ms"] + floor_note
        benchlib.row(title, ours, peer, goal=1.0, reference_name="sox -D " + " ".join(effects), note=note)

    # Alone in its program, so that the resident size is this job's.
    memory = benchlib.runs("PluginsBenchmarks", "^sAutomaticTrimOfLongSilence/", repetitions=1)
    entry = next(iter(memory.values()), None)
    title = "Automatic trim of %d s of sound then %d s of silence, peak memory" % (SECONDS, SILENCE_SECONDS)
    if entry is None or entry.get("error_occurred"):
        benchlib.row(title, None, unit="MB", note=(entry or {}).get("error_message", "not run"))
    else:
        benchlib.row(title, entry["max_resident_mb"], unit="MB",
                     note="heap grew by at most %.1f MB; wall %.1f s" % (
                         entry["peak_heap_growth_mb"],
                         entry["real_time"] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]))


if __name__ == "__main__":
    main()
