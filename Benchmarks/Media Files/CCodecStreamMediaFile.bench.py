"""FLAC and Ogg Vorbis writing and reading: five minutes of 44.1 kHz 16-bit and of 96 kHz 24-bit stereo WAVE read by
our WAVE reader and written as FLAC level 5 (against flac -5) and as Vorbis q5 (against oggenc -q5), directly and
through the pipeline, and those files decoded (against flac -d to /dev/null and oggdec -R, which uses the same
libvorbisfile), with ffmpeg's decoding printed beside (goal: 0.95 of each reference). Both sides are measured in
CPU time: on a loaded machine wall time counts the waits for a core as much as the work.

The sides take turns round by round, and our decoders read the files flac and oggenc wrote, as theirs do. Five
minutes, not ten: both sides' times grow in proportion to the length (ours by 2.7 ms of CPU a second of FLAC level 5
and 12.7 ms of Vorbis q5 at 120 s and at 600 s alike) and flac and oggenc start in 5 to 20 ms, so the ratios stay
within the spread of two runs at one length, in half the time; SONARIUM_BENCH_SECONDS=600 measures the old length."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import benchlib  # noqa: E402

SECONDS = benchlib.seconds(300)
INPUTS = [("16", 44100, 16), ("24", 96000, 24)]


def make_wave(rate, bits):
    """Stereo sines with a little noise, made once by sox in the work folder."""
    return benchlib.sox_input("stream-%dk-%dbit-stereo-%ds.wav" % (rate // 1000, bits, SECONDS), (
        ["-r", str(rate), "-b", str(bits), "-c", "2"],
        ["synth", str(SECONDS), "sine", "330", "sine", "440", "whitenoise", "remix", "1v0.9,3v0.05", "2v0.9,3v0.05"]))


def main():
    waves, encoded = {}, {}
    for name, rate, bits in INPUTS:
        waves[name] = make_wave(rate, bits)
        os.environ["SONARIUM_STREAM_BENCH_WAVE" + name] = waves[name]
        # Our decoders read the reference encoders' files, as the reference decoders do.
        encoded[name] = {tool: os.path.join(benchlib.work_dir(), "stream-reference-%s-%ds.%s" % (name, SECONDS, kind))
                         for tool, kind in (("flac", "flac"), ("oggenc", "ogg"))}
        for tool, variable in (("flac", "FLAC"), ("oggenc", "OGG")):
            if shutil.which(tool):
                os.environ["SONARIUM_STREAM_BENCH_%s%s" % (variable, name)] = encoded[name][tool]

    def references():
        figures = {}
        for name, wave in waves.items():
            flac, ogg = encoded[name]["flac"], encoded[name]["oggenc"]
            for job, argv in (("flac -5", ["flac", "-5", "-f", "-s", "-o", flac, wave]),
                              ("oggenc", ["oggenc", "-Q", "-q", "5", "-o", ogg, wave]),
                              ("flac -d", ["flac", "-d", "-c", "-s", flac]),
                              ("oggdec", ["oggdec", "-Q", "-R", "-o", "/dev/null", ogg]),
                              ("ffmpeg flac", ["ffmpeg", "-v", "error", "-i", flac, "-f", "null", "-"]),
                              ("ffmpeg ogg", ["ffmpeg", "-v", "error", "-i", ogg, "-f", "null", "-"])):
                figures["%s %s" % (name, job)] = benchlib.cpu_time_argv(argv, rounds=1)
        return figures

    def direct():
        return benchlib.ours_cpu("MediaFilesBenchmarks", "sFLACWrite|sVorbisWrite|sFLACRead|sVorbisRead", repetitions=1)

    def pipeline():
        # The same writes through the pipeline (reader unit, converter, writer unit), in CPU time of the process.
        return {name.split("/iterations")[0]: seconds for name, seconds in
                benchlib.ours_cpu("MediaProcessorsBenchmarks", "sEncodeFLAC5|sEncodeVorbisQ5", repetitions=1).items()}

    # The references first: our decoders read what they wrote.
    figures = benchlib.interleaved(benchlib.LONG_ROUNDS, references, direct, pipeline)
    for index, (name, rate, bits) in enumerate(INPUTS):
        label = "%d s of %.1f kHz %d-bit stereo (CPU time)" % (SECONDS, rate / 1000.0, bits)
        flac_write, ogg_write = figures.get(name + " flac -5"), figures.get(name + " oggenc")
        benchlib.row("WAVE to FLAC level 5, " + label, figures.get("sFLACWrite/%d/real_time" % index), flac_write,
                     goal=0.95, reference_name="flac -5",
                     note="through our WAVE reader and FLAC writer directly")
        benchlib.row("WAVE to FLAC level 5, " + label, figures.get("sEncodeFLAC5/%d" % index), flac_write,
                     goal=0.95, reference_name="flac -5", note="through the pipeline")
        benchlib.row("WAVE to Vorbis q5, " + label, figures.get("sVorbisWrite/%d/real_time" % index), ogg_write,
                     goal=0.95, reference_name="oggenc -q5",
                     note="through our WAVE reader and Ogg writer directly, samples made float in the loop")
        benchlib.row("WAVE to Vorbis q5, " + label, figures.get("sEncodeVorbisQ5/%d" % index), ogg_write,
                     goal=0.95, reference_name="oggenc -q5", note="through the pipeline")
        flac_read = figures.get("sFLACRead/%d/real_time" % index)
        ogg_read = figures.get("sVorbisRead/%d/real_time" % index)
        benchlib.row("FLAC decoding, " + label, flac_read, figures.get(name + " flac -d"), goal=0.95,
                     reference_name="flac -d -c to /dev/null", note="both decode flac -5's file")
        benchlib.row("FLAC decoding, " + label, flac_read, figures.get(name + " ffmpeg flac"),
                     reference_name="ffmpeg -f null (beside)")
        benchlib.row("Vorbis decoding, " + label, ogg_read, figures.get(name + " oggdec"),
                     goal=0.95, reference_name="oggdec -R", note="both decode oggenc -q5's file")
        benchlib.row("Vorbis decoding, " + label, ogg_read, figures.get(name + " ffmpeg ogg"),
                     reference_name="ffmpeg -f null (beside)")


if __name__ == "__main__":
    main()
