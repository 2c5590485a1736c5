"""A ten-minute 48 kHz 16-bit mono WAVE file through the processor with swh's LV2 amplifier at 6 dB, no dithering, to
32-bit WAVE (our writer has no float form), against ffmpeg's lv2 filter running the same plug-in on the same file to
32-bit float WAVE. Goal: at least as fast (wall time). lv2apply, which runs the plug-in one frame per call, is the
tests' witness of the samples only; it is not a peer for speed. Also reported in the row: the same conversion
without a plug-in, the floor."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
AMP = "http://plugin.org.uk/swh-plugins/amp"


def make_input():
    path = os.path.join(benchlib.work_dir(), "lv2-48k-16bit-mono-%ds.wav" % SECONDS)
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "1", path + ".part.wav", "synth", str(SECONDS),
                        "sine", "440", "noise", "vol", "0.25"], check=True)
        os.replace(path + ".part.wav", path)
    # Read once, so that neither side pays for the first read from disk.
    with open(path, "rb") as stream:
        while stream.read(1 << 24):
            pass
    return path


def has_lv2_filter():
    try:
        listed = subprocess.run(["ffmpeg", "-hide_banner", "-filters"], capture_output=True, text=True).stdout
    except OSError:
        return False
    return any(line.split()[1:2] == ["lv2"] for line in listed.splitlines() if line.strip())


def main():
    source = make_input()
    os.environ["SONARIUM_LV2_BENCH_INPUT"] = source
    results = benchlib.runs("PluginsBenchmarks", "^(sLV2NoPlugin|sLV2Amp)/", repetitions=benchlib.LONG_ROUNDS)
    results = {name.split("/")[0]: entry for name, entry in results.items()}
    title = "%d s 48 kHz 16-bit mono WAVE, LV2 swh amp +6 dB (wall)" % SECONDS
    entry = results.get("sLV2Amp")
    if entry is None or entry.get("error_occurred"):
        benchlib.row(title, None, note=(entry or {}).get("error_message", "not run"))
        return
    unit = benchlib._TIME_UNITS[entry.get("time_unit", "ns")]
    ours = entry["real_time"] * unit
    note = "CPU %.2f s" % (entry["cpu_time"] * unit)
    floor = results.get("sLV2NoPlugin")
    if floor is not None and not floor.get("error_occurred"):
        note += "; without a plug-in %.2f s" % (floor["real_time"] * unit)
    if not has_lv2_filter():
        benchlib.row(title, ours, note=note + "; ffmpeg has no lv2 filter: not measured")
        return
    output = os.path.join(benchlib.work_dir(), "lv2-peer-output.wav")
    argv = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source, "-af",
            "lv2=p=%s:c=gain=6" % AMP.replace(":", "\\\\:"), "-c:a", "pcm_f32le", output]
    peer = benchlib.time_argv(argv, rounds=benchlib.LONG_ROUNDS)
    benchlib.row(title, ours, peer, goal=1.0, reference_name="ffmpeg -af lv2=p=...amp:c=gain=6 -c:a pcm_f32le",
                 note=note)


if __name__ == "__main__":
    main()
