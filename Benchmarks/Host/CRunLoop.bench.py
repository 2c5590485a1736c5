"""A pass of the plain run loop against a bare loop that reads the clock and calls as many procedures through
their pointers, timed in the same benchmark program (CPU time: both sides run on one thread, and wall time on a
loaded machine measures the waits for a core)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("HostBenchmarks", "^(sPlainPasses|sBarePasses)")
    for timers in (1, 10):
        benchlib.row("plain run loop pass, %d zero-interval timer%s" % (timers, "s" if timers > 1 else ""),
                     ours.get("sPlainPasses/timers:%d" % timers), ours.get("sBarePasses/timers:%d" % timers),
                     goal=0.33 if timers == 10 else None, reference_name="bare loop of clock read and calls")


if __name__ == "__main__":
    main()
