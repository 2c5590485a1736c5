"""The application's menus and its update check. A shared menu brought up to date just before it opens with ten
search windows open (ceiling 2 ms, CPU time: it all runs on the interface thread); and one update check through the
updater (its thread, its answer on the main loop) against a bare GET of the same feed from a service on this
computer, in the same program (goal: within 1.2x)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    menu = benchlib.ours_cpu("UIBenchmarks", "^sOpenAMenuWithTenWindows$")
    benchlib.row("a shared menu brought up to date with 10 session windows",
                 menu.get("sOpenAMenuWithTenWindows"), ceiling=0.002)
    checks = benchlib.ours("UIBenchmarks", "^(sCheckThroughTheUpdater|sBareFeedGET)$")
    benchlib.row("an update check against a service on this computer", checks.get("sCheckThroughTheUpdater"),
                 checks.get("sBareFeedGET"), goal=1 / 1.2, reference_name="a bare GET of the same feed",
                 note="load %.1f" % os.getloadavg()[0])


if __name__ == "__main__":
    main()
