"""The built-in plug-ins' interfaces, offscreen, in one program run a round, in rounds taken turn by turn (medians;
wall time):
- each of the seven interfaces from the plug-in's openEditor into a plug-in container of a shown window to the first
  paint of its view, against a bare QWidget of standard Qt controls of the same kinds and numbers put into the same
  container: goal within 1.5x, and under 30 ms;
- a watermark sound imported through the interface (the import item, the open panel answered with the file) until
  the plug-in holds it, against the plug-in's own file loading alone (goal within 1.2x) and against
  `sox x.wav -t f32 /dev/null` run as a program (goal at least as fast). The file, 10 minutes of 48 kHz 16-bit
  stereo WAVE, is made once with sox by the benchmark program in its own home, which lives in the work folder."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

EDITORS = ("gain", "DC offset", "insert silence", "trim", "invert", "swap channels", "watermark")
SECONDS = 1 if benchlib.SMOKE else 600
# The program's temporary folder, kept between runs, so that its home and the sound in it are made once.
FOLDER = os.path.join(benchlib.work_dir(), "built-in-plugin-editors")
SOUND = os.path.join(FOLDER, "built-in-plugin-editors-home", "watermark-48k-stereo-%ds.wav" % SECONDS)
INTERLEAVED = "--benchmark_enable_random_interleaving=true"
SUFFIX = "/manual_time"
IMPORT_SUFFIX = "/iterations:1/manual_time"


def names():
    editors = {}
    for index, editor in enumerate(EDITORS):
        editors["open " + editor] = "sOpenEditor/%d%s" % (index, SUFFIX)
        editors["bare " + editor] = "sBareEditor/%d%s" % (index, SUFFIX)
    editors["import"] = "sImportWatermark" + IMPORT_SUFFIX
    editors["load"] = "sLoadWatermarkFile" + IMPORT_SUFFIX
    return editors


def ours():
    # All in one process, each repeated in a random order, so that both sides of a row meet the same load.
    os.makedirs(FOLDER, exist_ok=True)
    os.environ["SONARIUM_BENCH_FOLDER"] = FOLDER
    wanted = names()
    entries = benchlib.runs("UIBenchmarks", "^(%s)$" % "|".join(wanted.values()),
                            repetitions=1 if benchlib.SMOKE else 3, arguments=(INTERLEAVED,))
    figures = {}
    for key, name in wanted.items():
        entry = entries.get(name)
        figures[key] = benchlib.entry_seconds(entry) if entry else None
    return figures


def sox():
    # The program made the sound in the round before this one.
    if not os.path.exists(SOUND):
        return {"sox": None}
    return {"sox": benchlib.time_argv(["sox", SOUND, "-t", "f32", "/dev/null"], rounds=1)}


def main():
    figures = benchlib.interleaved(1 if benchlib.SMOKE else 3, ours, sox)
    for editor in EDITORS:
        job = "built-in plug-in interface: %s, opened into a shown container to its first paint" % editor
        benchlib.row(job, figures.get("open " + editor), figures.get("bare " + editor), goal=1 / 1.5,
                     reference_name="a bare QWidget of the same kinds and numbers of standard controls")
        benchlib.row(job + ", in time", figures.get("open " + editor), ceiling=0.030)
    length = "%d-minute" % (SECONDS // 60) if SECONDS >= 60 else "%d-second" % SECONDS
    sound = "a %s 48 kHz stereo WAVE" % length
    job = "watermark interface: %s imported through the open panel" % sound
    benchlib.row(job, figures.get("import"), figures.get("load"), goal=1 / 1.2,
                 reference_name="the plug-in's loadWatermarkSoundFromFile alone")
    benchlib.row(job + ", beside sox decoding it", figures.get("import"), figures.get("sox"), goal=1.0,
                 reference_name="sox x.wav -t f32 /dev/null, run as a program")


if __name__ == "__main__":
    main()
