"""The editor's waveform view over a 2-hour 48 kHz stereo working file, two 1920 x 200 strips painted offscreen:
each full repaint at the whole file, 1 s and 28 points a sample, with 0, 100 and 10,000 markers, under a frame
(16 ms), and with no markers within 2.0x of a bare QPainter drawImage of the same two bitmaps; at 28 points a sample
a repaint at 1:59:59 within 1.1x of one at 0:00:01; a scroller step at 1 s (re-render included) and a samplesChanged
over 1 s at the whole file under a frame each; a mouse move over 10,000 markers and regions under 1 ms. Timed in the
same program (CPU time: everything runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

FRAME = 0.016
ZOOMS = {0: "whole file", 1: "1 s", 2: "28 points a sample"}


def main():
    ours = benchlib.ours_cpu("UIBenchmarks",
                             "^(sViewRepaint|sBareStripsDrawImage|sScrollerStep|sSamplesChanged|sMouseMove)")
    bare = ours.get("sBareStripsDrawImage")
    for zoom, name in ZOOMS.items():
        for markers in (0, 100, 10000):
            figure = ours.get("sViewRepaint/zoom:%d/markers:%d" % (zoom, markers))
            if markers == 0:
                benchlib.row("view repaint, %s, no markers" % name, figure, bare, goal=0.5, ceiling=FRAME,
                             reference_name="bare drawImage of the same two bitmaps")
            else:
                benchlib.row("view repaint, %s, %d markers" % (name, markers), figure, ceiling=FRAME)
    benchlib.row("repaint at 1:59:59 at 28 points a sample", ours.get("sViewRepaint/zoom:3/markers:0"),
                 ours.get("sViewRepaint/zoom:2/markers:0"), goal=1 / 1.1, reference_name="the same at 0:00:01")
    benchlib.row("scroller step at 1 s, re-render included", ours.get("sScrollerStep"), ceiling=FRAME)
    benchlib.row("samplesChanged over 1 s at the whole file", ours.get("sSamplesChanged"), ceiling=FRAME)
    benchlib.row("mouse move over 10,000 markers and regions", ours.get("sMouseMove"), ceiling=0.001)


if __name__ == "__main__":
    main()
