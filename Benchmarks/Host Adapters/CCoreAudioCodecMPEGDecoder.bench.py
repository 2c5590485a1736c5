"""MP3 reading: ten minutes of 44.1 kHz stereo made by lame -V2 decoded whole by the MP3 file and the MPEG reader,
against ffmpeg decoding it to its null muxer; and an hour of constant 128 kbit/s without a tag frame identified
(every frame walked for the count), against ffprobe counting its packets. One run of the decoding (goal: at
least 0.95 of ffmpeg's speed; both on one core), and the opening at least as fast as ffprobe."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(600)


def make_inputs():
    """The WAVE, its lame -V2 file, and six copies of its lame -b 128 -t file (no tag frame) end to end."""
    folder = benchlib.work_dir()
    wave = benchlib.tone_and_noise_wave(SECONDS)
    vbr = os.path.join(folder, "mp3-decode-%ds.mp3" % SECONDS)
    if not os.path.exists(vbr):
        subprocess.run(["lame", "--quiet", "-V2", wave, vbr + ".part"], check=True)
        os.replace(vbr + ".part", vbr)
    hour = os.path.join(folder, "mp3-open-%ds.mp3" % (SECONDS * 6))
    if not os.path.exists(hour):
        part = hour + ".one"
        subprocess.run(["lame", "--quiet", "-t", "-b", "128", wave, part], check=True)
        with open(part, "rb") as one, open(hour + ".part", "wb") as whole:
            frames = one.read()
            for _ in range(6):
                whole.write(frames)
        os.replace(hour + ".part", hour)
        os.remove(part)
    return vbr, hour


def main():
    vbr, hour = make_inputs()
    os.environ["SONARIUM_MP3_BENCH_DECODE_INPUT"] = vbr
    os.environ["SONARIUM_MP3_BENCH_OPEN_INPUT"] = hour
    figures = benchlib.ours("HostAdaptersBenchmarks", "sMP3", repetitions=1)
    decoding = benchlib.time_argv(["ffmpeg", "-v", "error", "-threads", "1", "-i", vbr, "-f", "null", "-"], rounds=1)
    counting = benchlib.time_argv(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                   "stream=nb_read_packets", hour], rounds=1)
    benchlib.row("MP3 decode, %d s of 44.1 kHz stereo (lame -V2)" % SECONDS, figures.get("sMP3Decode"), decoding,
                 goal=0.95, reference_name="ffmpeg -f null")
    benchlib.row("MP3 open, %d s of CBR 128 without a tag frame" % (SECONDS * 6), figures.get("sMP3Open"), counting,
                 goal=1.0, reference_name="ffprobe -count_packets")


if __name__ == "__main__":
    main()
