"""Reads of metadata values by item ID beside the same dictionary reads with ready key texts, and the registry's
look-ups (our figures only). The search reads every asset this way: making the key from the ID must not
dominate, so ours may take at most 1.5 times the dictionary's time."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "MediaModelBenchmarks"
GOAL = 0.67

figures = benchlib.ours(PROGRAM, "^s(Object|Dictionary)Get|^sRegistry")
for getter in ("String", "UInt32"):
    benchlib.row("CMetadataObject::get%s by item ID (30 values), per call" % getter,
                 figures.get("sObjectGet" + getter), figures.get("sDictionaryGet" + getter), goal=GOAL,
                 reference_name="CDictionaryX::get%s, ready key" % getter)
benchlib.row("CQFMetadataRegistry::getItem (300 items), per call", figures.get("sRegistryGetItem"))
benchlib.row("CQFMetadataRegistry::getItems (1, 8, 1) over 300 items, per call",
             figures.get("sRegistryGetSortedItems"))
