"""What a start without a display costs: the real program, started with no display set, says so in one line and
exits, beside /bin/true started the same way in the same run (wall time of the whole process). Ceiling: 200 ms."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def sonarium():
    for folder, _, files in os.walk(os.path.join(benchlib.build_dir(), "Linux", "Source", "UI")):
        if "Sonarium" in files and os.access(os.path.join(folder, "Sonarium"), os.X_OK):
            return os.path.join(folder, "Sonarium")
    return None


def main():
    program = sonarium()
    home = tempfile.mkdtemp(prefix="sonarium-start-bench-")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        os.environ.pop(name, None)
    os.environ["HOME"] = home
    os.environ["XDG_RUNTIME_DIR"] = home
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        os.environ.pop(name, None)
    # It ends with status 1 by design, which the reference tools' timer takes as a failure.
    ours = benchlib.time_call(lambda: subprocess.run([program], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL)) if program else None
    reference = benchlib.time_argv(["/bin/true"])
    benchlib.row("start to the no-display exit", ours, reference, ceiling=0.2, reference_name="/bin/true",
                 note="" if program else "no Sonarium in the tree: not measured")


if __name__ == "__main__":
    main()
