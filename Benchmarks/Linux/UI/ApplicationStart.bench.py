"""What a start costs. Without a display: the real program, started with no display set, says so in one line and
exits, beside /bin/true started the same way in the same run (wall time of the whole process; ceiling 200 ms).

A launch: the real program started offscreen, as a user starts it, on the database benchmark's database (its
builder's file, of 100,000 and of 1,000,000 assets) with the machine's plug-ins, its splash up and its threads
real, to the end of the search window's first paint, which the program's log tells when SONARIUM_TEST_SCRIPT is
set (wall time from the start of the process). 100,000 assets: under 3.5 s. 1,000,000 assets: within 1.0 s of the
floor, the splash's 3.0 s or the launch's two jobs alone (the plug-in scan of ApplicationStartBenchmarks.cpp and
the database benchmark's sDatabaseLoad) if longer, measured in the same run, turn by turn with the launches. The
home is one for every launch, so that all but the first find the plug-ins' stored results, as a user's do.

A launch to a listed library: the same launches, their script selecting the first library's row in the search
window's master list and waiting until the asset list shows the file name the builder gives every asset (wall time
from the start of the process to the log line of that wait), against the database's load alone (sDatabaseLoad),
turn by turn: within the splash's 3.0 s, or 1.1 times the load if that is longer. The builder spreads its assets
over ten libraries, so the library listed holds a tenth of them: 100,000 assets of the larger database."""

import os
import plistlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

PAINTED = "SearchWindow painted"
# A smoke run's database benchmark makes a thousand assets for either size.
SIZES = (1000,) if benchlib.SMOKE else (100000, 1000000)
SPLASH = 3.0
WITHIN = 1.0
# The database benchmark's builder (SBenchmarkDatabase.h): its libraries, named "Library N", share the assets
# alike, and every asset's one file has this name.
LIBRARIES = 10
ASSET_FILE = "Sound.wav"
LISTED_WITHIN = 1.1
PAINT_JOB = "launch to the search window's first paint, %d assets"
LISTED_JOB = "launch to the search window listing a library of %d assets by name, %d assets"


def sonarium():
    for folder, _, files in os.walk(os.path.join(benchlib.build_dir(), "Linux", "Source", "UI")):
        if "Sonarium" in files and os.access(os.path.join(folder, "Sonarium"), os.X_OK):
            return os.path.join(folder, "Sonarium")
    return None


def set_home(home):
    os.environ["HOME"] = home
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        os.environ.pop(name, None)


def no_display():
    program = sonarium()
    home = tempfile.mkdtemp(prefix="sonarium-start-bench-")
    set_home(home)
    os.environ["XDG_RUNTIME_DIR"] = home
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        os.environ.pop(name, None)
    # It ends with status 1 by design, which the reference tools' timer takes as a failure.
    ours = benchlib.time_call(lambda: subprocess.run([program], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL)) if program else None
    reference = benchlib.time_argv(["/bin/true"])
    benchlib.row("start to the no-display exit", ours, reference, ceiling=0.2, reference_name="/bin/true",
                 note="" if program else "no Sonarium in the tree: not measured")
    shutil.rmtree(home, ignore_errors=True)


class Launcher:
    """The program's launches in one home whose database is the file given."""

    def __init__(self, program, home):
        self.program = program
        self.home = home
        os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
        preferences = os.path.join(home, ".config", "Sonarium", "org.sonarium.Sonarium.plist")
        os.makedirs(os.path.dirname(preferences), exist_ok=True)
        with open(preferences, "wb") as stream:
            plistlib.dump({"licenseAgreementVersion3.5.1Viewed": 1}, stream, fmt=plistlib.FMT_BINARY)
        self.database = os.path.join(home, ".local", "share", "Quillfen", "Asset Database.qfdb")
        os.makedirs(os.path.dirname(self.database), exist_ok=True)
        self.logs = os.path.join(home, ".local", "state", "Logs")
        self.start_first()

    def start_first(self):
        """The home's first start, untimed: its scan validates the built-in plug-ins and brings up the plug-in
        manager, which the timed launches then no longer meet."""
        shutil.rmtree(self.logs, ignore_errors=True)
        steps = ("shown PluginManagerWindow", "click PluginManagerWindow/okButton", "shown EmptyDatabaseWindow",
                 "click skipImport", "alert Save the changes", "answer Don't Save")
        process = self.start(steps)
        self.wait_for_line(process, time.perf_counter(), ("Test script: " + PAINTED).encode())
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def start(self, steps):
        """The program offscreen, driven by the steps."""
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", SONARIUM_TEST_SCRIPT="\n".join(steps))
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            environment.pop(name, None)
        return subprocess.Popen([self.program], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def use(self, database):
        """A link, not a copy: an unchanged database is never written, which launch() checks."""
        if os.path.exists(self.database):
            os.remove(self.database)
        os.link(database, self.database)

    def launch(self, steps=(), until=PAINTED):
        """Seconds from the start of the process to the log line of the test script's event or step (by default the
        end of the search window's first paint), the steps given run; None when it did not come within a minute."""
        shutil.rmtree(self.logs, ignore_errors=True)
        before = os.stat(self.database)
        start = time.perf_counter()
        process = self.start(steps)
        painted = self.wait_for_line(process, start, ("Test script: " + until).encode())
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            painted = None
        after = os.stat(self.database)
        if (after.st_mtime_ns, after.st_size) != (before.st_mtime_ns, before.st_size):
            print("the launch wrote the benchmark's database", file=sys.stderr)
            painted = None
        return painted

    def wait_for_line(self, process, start, line):
        seen = b""
        stream = None
        try:
            while time.perf_counter() - start < 60 and process.poll() is None:
                if stream is None:
                    stream = self.open_log()
                if stream is not None:
                    seen = seen[-len(line):] + stream.read()
                    if line in seen:
                        return time.perf_counter() - start
                time.sleep(0.002)
        finally:
            if stream is not None:
                stream.close()
        print("no log line %r" % line.decode(), file=sys.stderr)
        return None

    def open_log(self):
        try:
            for name in os.listdir(self.logs):
                if name.startswith("Sonarium ") and " crash " not in name:
                    return open(os.path.join(self.logs, name), "rb")
        except OSError:
            pass
        return None


def seconds_of(program, filter_regex):
    entries = benchlib.runs(program, filter_regex, repetitions=1)
    return benchlib.entry_seconds(next(iter(entries.values()))) if entries else None


def first_paints(launcher, work):
    for count in SIZES:
        launcher.use(os.path.join(work, "Benchmark Database %d.qfdb" % count))

        def launch():
            return {"launch": launcher.launch()}

        def jobs():
            return {"scan": seconds_of("UIBenchmarks", "^sLaunchPluginScan"),
                    "load": seconds_of("MediaModelBenchmarks", "^sDatabaseLoad/%d(/|$)" % count)}

        rounds = 1 if benchlib.SMOKE else (benchlib.LONG_ROUNDS if count > 100000 else benchlib.ROUNDS)
        measured = benchlib.interleaved(rounds, launch, jobs)
        ours = measured.get("launch")
        scan, load = measured.get("scan"), measured.get("load")
        floor = max(SPLASH, scan + load) if (scan is not None and load is not None) else None
        note = "scan %.3f s, load %.3f s" % (scan, load) if floor is not None else "jobs not measured"
        if count < 1000000:
            benchlib.row(PAINT_JOB % count, ours, ceiling=3.5, note=note)
        else:
            benchlib.row(PAINT_JOB % count, ours, floor + WITHIN if floor is not None else None, goal=1.0,
                         reference_name="max(3.0 s, scan + sDatabaseLoad) + 1.0 s", note=note)


def listed_library(launcher, work):
    """The launch to the first library listed by name, a user's first click: on the larger database that library
    holds 100,000 assets."""
    for count in SIZES:
        launcher.use(os.path.join(work, "Benchmark Database %d.qfdb" % count))
        steps = ("select SearchWindow/searchMasterOutlineView Library 0 (%d)" % (count // LIBRARIES),
                 "find SearchWindow/mediaAssetsOutlineView " + ASSET_FILE)

        def launch():
            return {"launch": launcher.launch(steps, until=steps[-1])}

        def load():
            return {"load": seconds_of("MediaModelBenchmarks", "^sDatabaseLoad/%d(/|$)" % count)}

        rounds = 1 if benchlib.SMOKE else (benchlib.LONG_ROUNDS if count > 100000 else benchlib.ROUNDS)
        measured = benchlib.interleaved(rounds, launch, load)
        load_seconds = measured.get("load")
        bound = max(SPLASH, LISTED_WITHIN * load_seconds) if load_seconds is not None else None
        benchlib.row(LISTED_JOB % (count // LIBRARIES, count), measured.get("launch"), bound, goal=1.0,
                     reference_name="max(3.0 s, 1.1 x sDatabaseLoad)",
                     note="load %.3f s" % load_seconds if load_seconds is not None else "load not measured")


def launches():
    program = sonarium()
    if program is None:
        for count in SIZES:
            benchlib.row(PAINT_JOB % count, None, note="no Sonarium in the tree: not measured")
        for count in SIZES:
            benchlib.row(LISTED_JOB % (count // LIBRARIES, count), None, note="no Sonarium in the tree: not measured")
        return
    work = tempfile.mkdtemp(prefix="sonarium-launch-bench-")
    try:
        # Every program of the run, ours and the benchmarks, in the one home.
        home = os.path.join(work, "home")
        set_home(home)
        # The database benchmark's files, made by its builder, and the program's own validator for the scan.
        os.environ["SONARIUM_BENCH_FOLDER"] = work
        os.environ["SONARIUM_LAUNCH_BENCH_VALIDATOR"] = os.path.join(os.path.dirname(program), "Vetrix")
        for count in SIZES:
            benchlib.runs("MediaModelBenchmarks", "^sDatabaseSave/%d(/|$)" % count, repetitions=1)
        launcher = Launcher(program, home)
        launcher.use(os.path.join(work, "Benchmark Database %d.qfdb" % SIZES[0]))
        # The first launch validates the plug-ins and stores what it found, as a user's first launch does.
        launcher.launch()
        first_paints(launcher, work)
        listed_library(launcher, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    no_display()
    launches()


if __name__ == "__main__":
    main()
