"""One control change of the processing settings pane over 1,000 presets, the match last: the pane takes the click
and selects the preset it now equals (ceiling 2 ms), against a bare loop of operator== over the same presets, in
the same program (CPU time: all of it runs on the interface thread)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    ours = benchlib.ours_cpu("UIBenchmarks", "^(sPresetMatchAfterControlChange|sPresetMatchLoop)$")
    benchlib.row("one control change over 1,000 presets, the match last", ours.get("sPresetMatchAfterControlChange"),
                 ours.get("sPresetMatchLoop"), goal=1 / 1.3, ceiling=0.002,
                 reference_name="a bare operator== loop over the presets")


if __name__ == "__main__":
    main()
