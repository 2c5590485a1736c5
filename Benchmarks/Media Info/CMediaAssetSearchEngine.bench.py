"""Searching 10^5 assets (file name, category and description texts) for six queries (common, rare, two keys,
exclude, phrase, miss), each worker on a processor of its own, against python3's sqlite3 in memory over the same
rows with the same keys as escaped LIKE patterns (case-insensitive for ASCII, as ours is). No goal is set: the
ratio (of wall times: ours spreads over the processors, sqlite runs on one) and the processor count are reported,
with our CPU time over all workers beside it; the match counts must agree."""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "MediaModelBenchmarks"
COUNT = 100000
WORDS = ["door", "slam", "rain", "thunder", "wind", "glass", "metal", "crash", "car", "pass", "bird", "song",
         "water", "drip", "crowd", "cheer", "engine", "idle", "steps", "gravel"]
CATEGORIES = ["Doors", "Weather", "Vehicles", "Ambience", "Foley", "Impacts"]
# The keys each query of the benchmark program parses into: (include, exclude).
QUERIES = [(["door"], []), (["zebra"], []), (["door", "slam"], []), (["door"], ["metal"]), (["slam rain"], []),
           (["xyzzy"], [])]
NAMES = ["common", "rare", "two keys", "exclude", "phrase", "miss"]


def text(i, field):
    w = len(WORDS)
    if field == 0:
        return "%s_%s_%d.wav" % (WORDS[i % w], WORDS[(i * 7) % w], i)
    if field == 1:
        return CATEGORIES[(i * 13) % len(CATEGORIES)]
    return "%s %s %s%s" % (WORDS[(i * 31) % w], WORDS[(i * 17 + 3) % w], WORDS[(i * 3) % w],
                           " Zebra" if i % 997 == 0 else "")


def pattern(key):
    return "%" + key.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"


def statement(include, exclude):
    def any_column(key):
        return "(" + " OR ".join("%s LIKE ? ESCAPE '\\'" % c for c in ("c1", "c2", "c3")) + ")", [pattern(key)] * 3
    clauses, values = [], []
    for key in include:
        clause, args = any_column(key)
        clauses.append(clause)
        values += args
    for key in exclude:
        clause, args = any_column(key)
        clauses.append("NOT " + clause)
        values += args
    return "SELECT count(*) FROM a WHERE " + " AND ".join(clauses), values


db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE a (c1 TEXT, c2 TEXT, c3 TEXT)")
db.executemany("INSERT INTO a VALUES (?, ?, ?)", ([text(i, 0), text(i, 1), text(i, 2)] for i in range(COUNT)))

figures = benchlib.runs(PROGRAM, "^sSearch/")
for index, (include, exclude) in enumerate(QUERIES):
    entry = figures.get("sSearch/%d/process_time/real_time" % index)
    sql, values = statement(include, exclude)
    count = db.execute(sql, values).fetchone()[0]
    reference = benchlib.time_call(lambda: db.execute(sql, values).fetchone())
    ours = entry["real_time"] * 1e-3 if entry else None
    note = "%d processors, ours %.1f ms CPU over all workers; matches ours %d, sqlite %d" % (
        entry["processors"], entry["cpu_time"], int(entry["matches"]), count) if entry else ""
    if entry and int(entry["matches"]) != count:
        note += " (DIFFER)"
    benchlib.row("Search 10^5 assets, %s query" % NAMES[index], ours, reference,
                 reference_name="python3 sqlite3 LIKE in memory", note=note)
