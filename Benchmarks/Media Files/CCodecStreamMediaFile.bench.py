"""FLAC and Ogg Vorbis writing and reading: ten minutes of 44.1 kHz 16-bit and of 96 kHz 24-bit stereo WAVE read by
our WAVE reader and written as FLAC level 5 (against flac -5) and as Vorbis q5 (against oggenc -q5), directly and
through the pipeline, and those files decoded (against flac -d to /dev/null and oggdec -R, which uses the same
libvorbisfile), with ffmpeg's decoding printed beside (goal: 0.95 of each reference). Both sides are measured in
CPU time: on a loaded machine wall time counts the waits for a core as much as the work."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SMOKE = os.environ.get("SONARIUM_BENCH_SMOKE", "0") not in ("", "0")
SECONDS = 1 if SMOKE else 600
INPUTS = [("16", 44100, 16), ("24", 96000, 24)]


def make_wave(rate, bits):
    """Stereo sines with a little noise, made once by sox in the work folder."""
    path = os.path.join(benchlib.work_dir(), "stream-%dk-%dbit-stereo-%ds.wav" % (rate // 1000, bits, SECONDS))
    if not os.path.exists(path):
        subprocess.run(["sox", "-n", "-r", str(rate), "-b", str(bits), "-c", "2", path + ".part.wav", "synth",
                        str(SECONDS), "sine", "330", "sine", "440", "whitenoise", "remix", "1v0.9,3v0.05",
                        "2v0.9,3v0.05"], check=True)
        os.replace(path + ".part.wav", path)
    return path


def main():
    waves = {}
    for name, rate, bits in INPUTS:
        waves[name] = make_wave(rate, bits)
        os.environ["SONARIUM_STREAM_BENCH_WAVE" + name] = waves[name]
    figures = benchlib.ours_cpu("MediaFilesBenchmarks", "sFLACWrite|sVorbisWrite|sFLACRead|sVorbisRead",
                                repetitions=benchlib.LONG_ROUNDS)
    # The same writes through the pipeline (reader unit, converter, writer unit), in CPU time of the process.
    pipeline = {name.split("/iterations")[0]: seconds for name, seconds in
                benchlib.ours_cpu("MediaProcessorsBenchmarks", "sEncodeFLAC5|sEncodeVorbisQ5",
                                  repetitions=benchlib.LONG_ROUNDS).items()}
    work = benchlib.work_dir()
    rounds = benchlib.LONG_ROUNDS
    for index, (name, rate, bits) in enumerate(INPUTS):
        wave = waves[name]
        label = "%d s of %.1f kHz %d-bit stereo (CPU time)" % (SECONDS, rate / 1000.0, bits)
        flac = os.path.join(work, "stream-reference-%s.flac" % name)
        ogg = os.path.join(work, "stream-reference-%s.ogg" % name)
        flac_write = benchlib.cpu_time_argv(["flac", "-5", "-f", "-s", "-o", flac, wave], rounds=rounds)
        ogg_write = benchlib.cpu_time_argv(["oggenc", "-Q", "-q", "5", "-o", ogg, wave], rounds=rounds)
        flac_read = benchlib.cpu_time_argv(["flac", "-d", "-c", "-s", flac], rounds=rounds)
        ogg_read = benchlib.cpu_time_argv(["oggdec", "-Q", "-R", "-o", "/dev/null", ogg], rounds=rounds)
        ffmpeg_flac = benchlib.cpu_time_argv(["ffmpeg", "-v", "error", "-i", flac, "-f", "null", "-"], rounds=rounds)
        ffmpeg_ogg = benchlib.cpu_time_argv(["ffmpeg", "-v", "error", "-i", ogg, "-f", "null", "-"], rounds=rounds)
        benchlib.row("WAVE to FLAC level 5, " + label, figures.get("sFLACWrite/%d/real_time" % index), flac_write,
                     goal=0.95, reference_name="flac -5",
                     note="through our WAVE reader and FLAC writer directly")
        benchlib.row("WAVE to FLAC level 5, " + label, pipeline.get("sEncodeFLAC5/%d" % index), flac_write,
                     goal=0.95, reference_name="flac -5", note="through the pipeline")
        benchlib.row("WAVE to Vorbis q5, " + label, figures.get("sVorbisWrite/%d/real_time" % index), ogg_write,
                     goal=0.95, reference_name="oggenc -q5",
                     note="through our WAVE reader and Ogg writer directly, samples made float in the loop")
        benchlib.row("WAVE to Vorbis q5, " + label, pipeline.get("sEncodeVorbisQ5/%d" % index), ogg_write,
                     goal=0.95, reference_name="oggenc -q5", note="through the pipeline")
        benchlib.row("FLAC decoding, " + label, figures.get("sFLACRead/%d/real_time" % index), flac_read, goal=0.95,
                     reference_name="flac -d -c to /dev/null")
        benchlib.row("FLAC decoding, " + label, figures.get("sFLACRead/%d/real_time" % index), ffmpeg_flac,
                     reference_name="ffmpeg -f null (beside)")
        benchlib.row("Vorbis decoding, " + label, figures.get("sVorbisRead/%d/real_time" % index), ogg_read,
                     goal=0.95, reference_name="oggdec -R")
        benchlib.row("Vorbis decoding, " + label, figures.get("sVorbisRead/%d/real_time" % index), ffmpeg_ogg,
                     reference_name="ffmpeg -f null (beside)")


if __name__ == "__main__":
    main()
