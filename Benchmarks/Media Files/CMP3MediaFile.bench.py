"""MP3 writing: five minutes of 44.1 kHz 16-bit stereo WAVE read by the WAVE reader and written by the MP3 writer
through LAME, at variable bit rate quality 2 (LAME's older routine, like-for-like with lame --vbr-old -V2 -q2) and
at a constant 128 kbit/s (against lame -b 128); plain lame -V2 is shown beside. One run each (goal: at least 0.95
of lame's speed; both on one core), in CPU time: on a loaded machine wall time counts the waits for a core as much as
the work (at 300 and 600 s in one loaded run, our wall time was 37 and 23 s, lame's 21 and 22 s). Five minutes, not
ten: both sides' times grow in proportion to the length and lame starts in milliseconds; SONARIUM_BENCH_SECONDS=600
measures the old length."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(300)


def main():
    wave = benchlib.tone_and_noise_wave(SECONDS)
    os.environ["SONARIUM_MP3_BENCH_INPUT"] = wave
    figures = benchlib.ours_cpu("MediaFilesBenchmarks", "sMP3Write", repetitions=1)
    output = os.path.join(benchlib.work_dir(), "mp3-lame-out.mp3")
    lame = ["lame", "--quiet"]
    vbr_old = benchlib.cpu_time_argv(lame + ["--vbr-old", "-V2", "-q2", wave, output], rounds=1)
    vbr_new = benchlib.cpu_time_argv(lame + ["-V2", wave, output], rounds=1)
    cbr = benchlib.cpu_time_argv(lame + ["-b", "128", wave, output], rounds=1)
    benchlib.row("MP3 V2 (older VBR, q2) write, %d s of 44.1 kHz stereo WAVE (CPU time)" % SECONDS,
                 figures.get("sMP3WriteVBR2"), vbr_old, goal=0.95, reference_name="lame --vbr-old -V2 -q2",
                 note="through the WAVE reader and the MP3 writer directly, not the processor")
    benchlib.row("MP3 V2 write beside lame's newer VBR", figures.get("sMP3WriteVBR2"), vbr_new,
                 reference_name="lame -V2", note="for information: not the same routine")
    benchlib.row("MP3 CBR 128 write, %d s of 44.1 kHz stereo WAVE (CPU time)" % SECONDS,
                 figures.get("sMP3WriteCBR128"), cbr,
                 goal=0.95, reference_name="lame -b 128",
                 note="through the WAVE reader and the MP3 writer directly, not the processor")


if __name__ == "__main__":
    main()
