"""The overview of a 2-hour 48 kHz stereo track in a 2,000 x 120 view painted offscreen, with 0 and 200 markup
items (markers, regions, loops and fades in turn), against a bare QPainter drawImage of a bitmap of the same size,
each redraw under a frame (16 ms); showing the track with its first paint under a frame too. The media-info general
pane over 50,000 selected assets against the 450,000 getValueAsString calls of its nine items in a bare loop, within
2x. Timed in the same program (CPU time: everything runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402

FRAME = 0.016


def main():
    ours = benchlib.ours_cpu("UIBenchmarks",
                             "^(sOverviewRedraw|sBareDrawImage|sShowTrackAndFirstPaint|sGeneralPane|sBareValueLoop)")
    for items in (0, 200):
        benchlib.row("overview redraw, 2 h stereo, %d items" % items, ours.get("sOverviewRedraw/items:%d" % items),
                     ours.get("sBareDrawImage"), ceiling=FRAME, reference_name="bare drawImage of the same bitmap")
    benchlib.row("overview shows a 2 h track and paints it", ours.get("sShowTrackAndFirstPaint"), ceiling=FRAME)
    benchlib.row("general pane over 50,000 assets", ours.get("sGeneralPane"), ours.get("sBareValueLoop"), goal=0.5,
                 reference_name="450,000 getValueAsString calls in a loop")


if __name__ == "__main__":
    main()
