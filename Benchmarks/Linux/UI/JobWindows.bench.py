"""Eight ten-minute 16-bit stereo WAVE files converted to 24-bit WAVE with the progress sheet shown on an offscreen
window (fed by every progress event, Qt's events handled after each pass of the main loop) against the same
conversion headless, in the same program and run (wall time: the job's workers run beside the interface)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    length = benchlib.seconds(600)
    name = "job-windows-%ds" % length
    folder = os.path.join(benchlib.work_dir(), name)
    os.makedirs(folder, exist_ok=True)
    for index in range(8):
        benchlib.sox_input("%s/take%d.wav" % (name, index), (
            ["-r", "44100", "-c", "2", "-b", "16"], ["synth", str(length), "sine", str(220 + index * 55), "vol", "0.5"]))
    os.environ["SONARIUM_JOB_WINDOWS_BENCH_INPUTS"] = folder
    ours = benchlib.ours("UIBenchmarks", "^(sConvertEightWithSheetShown|sConvertEightHeadless)/",
                         repetitions=benchlib.LONG_ROUNDS)
    suffix = "/iterations:1/real_time"
    benchlib.row("eight 10-minute WAVE files converted with the progress sheet shown",
                 ours.get("sConvertEightWithSheetShown" + suffix), ours.get("sConvertEightHeadless" + suffix), goal=0.95,
                 reference_name="the same conversion headless")


if __name__ == "__main__":
    main()
