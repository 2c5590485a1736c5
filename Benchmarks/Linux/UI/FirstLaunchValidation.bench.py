"""A first launch with 200 VST effects to validate: the real program started offscreen on a fresh home (its licence
taken as accepted) with $VST_PATH naming a folder of 195 copies of the tests' Gain effect and 5 of Hang, its scan
validating each new effect through Vetrix, to the end of the search window's first paint (wall time from the start
of the process; the plug-in manager and the empty database's prompt answered on the way). Against, in the same run
and turn by turn, one Vetrix run of Hang plus the 195 single Vetrix runs of Gain divided by the slots the scan uses
(max(2, cores)): what validating them side by side comes down to. Goal: within 1.25x."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

START = benchlib.load_script(os.path.join(HERE, "ApplicationStart.bench.py"))
GAINS = 10 if benchlib.SMOKE else 195
HANGS = 1 if benchlib.SMOKE else 5
STEPS = ("shown PluginManagerWindow", "click PluginManagerWindow/okButton", "shown EmptyDatabaseWindow",
         "click skipImport")


def effects_folder():
    """Made once in the work folder: the copies, each a plug-in of its own name."""
    folder = os.path.join(benchlib.work_dir(), "first-launch-vst-%d-%d" % (GAINS, HANGS))
    if not os.path.isdir(folder):
        made = folder + ".making"
        shutil.rmtree(made, ignore_errors=True)
        os.makedirs(made)
        effects = os.path.join(benchlib.build_dir(), "VSTTestEffects")
        for index in range(GAINS):
            shutil.copyfile(os.path.join(effects, "Gain.so"), os.path.join(made, "Gain%03d.so" % index))
        for index in range(HANGS):
            shutil.copyfile(os.path.join(effects, "Hang.so"), os.path.join(made, "Hang%d.so" % index))
        os.rename(made, folder)
    return folder


class FirstLauncher(START.Launcher):
    """A home of its own for each launch, so that every launch is a first one."""

    def start_first(self):
        pass


def ours(program, folder):
    home = tempfile.mkdtemp(prefix="sonarium-first-launch-bench-")
    START.set_home(home)
    os.environ["VST_PATH"] = folder
    try:
        launcher = FirstLauncher(program, home)
        start = time.perf_counter()
        process = launcher.start(STEPS)
        painted = launcher.wait_for_line(process, start, ("Test script: " + START.PAINTED).encode())
        process.kill()
        process.wait()
        return {"launch": painted}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def reference(vetrix, folder):
    slots = max(2, os.cpu_count() or 2)
    # Vetrix ends a hanging effect's check itself, failing it: the time until then is the figure.
    hang = run_seconds([vetrix, os.path.join(folder, "Hang0.so")])
    gains = sum(run_seconds([vetrix, os.path.join(folder, "Gain%03d.so" % index)]) for index in range(GAINS))
    return {"reference": hang + gains / slots}


def run_seconds(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    program = START.sonarium()
    vetrix = os.path.join(os.path.dirname(program), "Vetrix") if program else None
    if not program or not os.access(vetrix, os.X_OK):
        benchlib.row("first launch validating %d VST effects" % (GAINS + HANGS), None, note="no Sonarium or Vetrix")
        return
    folder = effects_folder()
    figures = benchlib.interleaved(1 if benchlib.SMOKE else 3, lambda: ours(program, folder),
                                   lambda: reference(vetrix, folder))
    benchlib.row("first launch validating %d VST effects (%d of them hang) to the search window's first paint"
                 % (GAINS + HANGS, HANGS), figures.get("launch"), figures.get("reference"), goal=1 / 1.25,
                 reference_name="one Vetrix run of Hang plus the others' single runs divided by the slots")


if __name__ == "__main__":
    main()
