"""Matching 10^5 providers against three criteria (a title contains, an ID3 genre is, a number is at least) in
both match modes, and sorting them by the title, beside a plain loop over the same display texts and numbers read
beforehand, making the same text comparisons (and std::sort of the texts with the same comparison). Ours pays for
reading each provider's value; it may take at most twice the reference's time. CPU time: both sides run on one
thread, and wall time on a loaded machine measures the waits for a core."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "MediaModelBenchmarks"
GOAL = 0.5

figures = benchlib.ours_cpu(PROGRAM, "^s(MatchCriteria|SortByTitle)")
for mode, name in ((0, "any"), (1, "all")):
    benchlib.row("Match 10^5 providers, three criteria, mode %d (%s)" % (mode, name),
                 figures.get("sMatchCriteria/100000/%d/1" % mode),
                 figures.get("sMatchCriteriaReference/100000/%d/1" % mode), goal=GOAL,
                 reference_name="plain loop over ready texts",
                 note="ours makes each ID3 genre's display text, the reference has it ready")
    benchlib.row("Match 10^5 providers, title and number criteria, mode %d (%s)" % (mode, name),
                 figures.get("sMatchCriteria/100000/%d/0" % mode),
                 figures.get("sMatchCriteriaReference/100000/%d/0" % mode),
                 reference_name="plain loop over ready texts", note="matching alone, without the genre's text")
benchlib.row("Sort 10^5 providers by a string item", figures.get("sSortByTitle/100000"),
             figures.get("sSortByTitleReference/100000"), goal=GOAL,
             reference_name="std::sort of ready texts, compareTo")
