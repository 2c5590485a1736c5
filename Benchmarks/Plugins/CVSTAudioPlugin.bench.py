"""A ten-minute 44.1 kHz 16-bit stereo WAVE file through the processor with one VST effect (the tests' gain effect at
x2), no dithering, to 16-bit WAVE, against sox -D vol 2 on the same file. Goal: at least as fast (wall time). Also
reported: the time and CPU time of the same conversion without a plug-in."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600


def make_input():
    # The built-in plug-ins' script makes the same file under the same name.
    path = os.path.join(benchlib.work_dir(), "plugin-44k-16bit-stereo-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", path + ".part.wav", "synth", str(SECONDS),
                        "sine", "440", "noise", "vol", "0.5"], check=True)
        os.replace(path + ".part.wav", path)
    with open(path, "rb") as stream:
        while stream.read(1 << 24):
            pass
    return path


def seconds_of(entry, key):
    return entry[key] * benchlib._TIME_UNITS[entry.get("time_unit", "ns")]


def main():
    source = make_input()
    os.environ["SONARIUM_PLUGIN_BENCH_INPUT"] = source
    results = benchlib.runs("PluginsBenchmarks", "^(sNoPlugin|sVSTGain)/", repetitions=benchlib.LONG_ROUNDS)
    results = {name.split("/")[0]: entry for name, entry in results.items()}
    floor = results.get("sNoPlugin")
    floor_note = ""
    if floor is not None and not floor.get("error_occurred"):
        floor_note = "; without a plug-in %.2f s (CPU %.2f s)" % (seconds_of(floor, "real_time"),
                                                                   seconds_of(floor, "cpu_time"))
    title = "%d s 44.1 kHz 16-bit stereo WAVE, VST gain x2 (wall)" % SECONDS
    entry = results.get("sVSTGain")
    if entry is None or entry.get("error_occurred"):
        benchlib.row(title, None, note=(entry or {}).get("error_message", "not run"))
        return
    output = os.path.join(benchlib.work_dir(), "vst-peer-output.wav")
    peer = benchlib.time_argv(["sox", "-D", source, output, "vol", "2"], rounds=benchlib.LONG_ROUNDS)
    benchlib.row(title, seconds_of(entry, "real_time"), peer, goal=1.0, reference_name="sox -D vol 2",
                 note="CPU %.2f s" % seconds_of(entry, "cpu_time") + floor_note)


if __name__ == "__main__":
    main()
