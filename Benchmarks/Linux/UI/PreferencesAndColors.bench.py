"""The preferences window and the colours. The preferences window to its first paint, made afresh (its controls
loaded from the preferences, its hosted panes embedded), against a bare tab view holding the same controls and panes
(ceiling 150 ms; goal: within 1.5x); and a colour changed through the registry with two editors and a search window
shown, until the views that draw with it have repainted (ceiling 16 ms), against the same repaints asked for
directly (goal: within 1.2x)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import benchlib  # noqa: E402


def main():
    shown = benchlib.ours("UIBenchmarks", "^(sPreferencesWindowFirstPaint|sBareTabViewFirstPaint)$")
    benchlib.row("the preferences window to its first paint", shown.get("sPreferencesWindowFirstPaint"),
                 shown.get("sBareTabViewFirstPaint"), goal=1 / 1.5, ceiling=0.150,
                 reference_name="a bare tab view of the same controls and panes")
    colours = benchlib.ours("UIBenchmarks", "^(sColourChangeRepainted|sDirectRepaints)$")
    benchlib.row("a colour change repainted (two editors, a search window)", colours.get("sColourChangeRepainted"),
                 colours.get("sDirectRepaints"), goal=1 / 1.2, ceiling=0.016,
                 reference_name="the same repaints asked for directly")


if __name__ == "__main__":
    main()
