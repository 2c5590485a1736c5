"""Searching 10^6 assets (file name, category and description texts, about 78 MB) for twenty queries (common, rare,
two keys, exclude, phrase, miss), each searched 50 times after one warm-up, against python3's sqlite3 in memory over
the same rows with the same keys as escaped LIKE patterns (case-insensitive for ASCII, as ours is), searched 3 times
after one warm-up in the same run. Goals: our 95th percentile under 50 ms per query on 8 processors, and sqlite's
time at least 3x ours (ratio = sqlite / ours, wall times: ours spreads over the processors, sqlite runs on one).

sqlite's figure is the median of its 3 runs, not the 95th percentile of 50: a search of sqlite takes 0.1 to 2 s on
one thread, by the machine's load, so 50 runs of each query cost a run up to 20 minutes. The median is a lower bound
of the 95th percentile (on a loaded machine sqlite's 95th percentile of 50 runs was up to 1.7x its median), so the
ratio can only be understated. The median CPU times are printed beside them, as a loaded machine distorts wall
times of eight threads more than those of one. The cold first search, in which every asset folds its texts, is
reported apart; the match counts must agree, and both processes' peak memory is reported.

Each query is also searched in an FTS5 trigram index over the same rows (the keys as quoted strings, excludes after
NOT), 20 times after one warm-up: an index answers a rare key or a miss in a fraction of a millisecond, which our
search must match (ratio = FTS5's median / our median, goal 1) while it keeps the broad queries ahead."""

import json
import os
import resource
import sqlite3
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib

PROGRAM = "MediaModelBenchmarks"
# As many rows as the program makes assets: a thousand in a smoke run.
COUNT = 1000 if benchlib.SMOKE else 1000000
RUNS = 50
SQLITE_RUNS = 3
GOAL = 3.0
FTS_RUNS = 20
FTS_GOAL = 1.0
CEILING = 0.050
WORDS = ["door", "slam", "rain", "thunder", "wind", "glass", "metal", "crash", "car", "pass", "bird", "song",
         "water", "drip", "crowd", "cheer", "engine", "idle", "steps", "gravel", "heavy", "light", "distant", "close",
         "wooden", "creak", "splash", "rumble", "whoosh", "hiss"]
CATEGORIES = ["Doors", "Weather", "Vehicles", "Ambience", "Foley", "Impacts", "Animals", "Water"]
DESCRIPTION_STEPS = [(31, 0), (17, 3), (3, 0), (11, 5), (23, 7), (29, 1), (13, 2), (19, 4)]
# The benchmark program's queries in its order, with their kind and the keys they parse into.
QUERIES = [('door', "common", ["door"], []), ('rain', "common", ["rain"], []),
           ('Weather', "common", ["Weather"], []), ('wav', "common", ["wav"], []),
           ('zebra', "rare", ["zebra"], []), ('_123456.', "rare", ["_123456."], []),
           ('77777', "rare", ["77777"], []), ('99999', "rare", ["99999"], []),
           ('door slam', "two keys", ["door", "slam"], []), ('rain,thunder', "two keys", ["rain", "thunder"], []),
           ('glass+crash', "two keys", ["glass", "crash"], []), ('engine&idle', "two keys", ["engine", "idle"], []),
           ('door -metal', "exclude", ["door"], ["metal"]), ('wind -rain', "exclude", ["wind"], ["rain"]),
           ('crowd -cheer -song', "exclude", ["crowd"], ["cheer", "song"]),
           ('"slam rain"', "phrase", ["slam rain"], []), ('"song bird"', "phrase", ["song bird"], []),
           ('"metal, crash"', "phrase", ["metal, crash"], []),
           ('xyzzy', "miss", ["xyzzy"], []), ('quiet zebra', "miss", ["quiet", "zebra"], [])]


def text(i, field):
    w = len(WORDS)
    if field == 0:
        return "%s_%s_%06d.wav" % (WORDS[i % w], WORDS[(i * 7) % w], i)
    if field == 1:
        return CATEGORIES[(i * 13) % len(CATEGORIES)]
    words = [WORDS[(i * a + b) % w] for a, b in DESCRIPTION_STEPS]
    return " ".join(words[:3]) + ", " + " ".join(words[3:]) + (" Zebra" if i % 997 == 0 else "")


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


def fts_expression(include, exclude):
    def quoted(key):
        return '"' + key.replace('"', '""') + '"'
    return " NOT ".join([" AND ".join(quoted(key) for key in include)] + [quoted(key) for key in exclude])


def median_time(db, sql, values, runs):
    db.execute(sql, values).fetchone()
    times = []
    for _ in range(runs):
        begin = time.perf_counter()
        db.execute(sql, values).fetchone()
        times.append(time.perf_counter() - begin)
    return statistics.median(times)


def our_figures():
    argv = [benchlib.program(PROGRAM), "--benchmark_filter=^s(Cold)?Search/", "--benchmark_format=json",
            "--benchmark_repetitions=%d" % RUNS, "--benchmark_report_aggregates_only=true"]
    output = subprocess.run(argv, check=True, stdout=subprocess.PIPE).stdout
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        name = entry.get("run_name", entry["name"]).split("/iterations")[0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
        figures.setdefault(name, {})[entry.get("aggregate_name")] = dict(entry, seconds=entry["real_time"] * scale,
                                                                         cpu_seconds=entry["cpu_time"] * scale)
    return figures


def main():
    start = time.perf_counter()
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE a (c1 TEXT, c2 TEXT, c3 TEXT)")
    db.executemany("INSERT INTO a VALUES (?, ?, ?)", ([text(i, 0), text(i, 1), text(i, 2)] for i in range(COUNT)))
    db.execute("CREATE VIRTUAL TABLE f USING fts5(c1, c2, c3, tokenize='trigram')")
    db.execute("INSERT INTO f SELECT c1, c2, c3 FROM a")
    print("sqlite rows and their FTS5 trigram index made in %.1f s" % (time.perf_counter() - start), file=sys.stderr)

    ours = our_figures()
    cold = ours.get("sColdSearch", {}).get("median")
    processors = int(cold["processors"]) if cold else os.cpu_count()
    peak = max(int(entries["median"]["peak_rss_mb"]) for entries in ours.values()) if ours else 0
    benchlib.row("Search 10^6 assets, cold first search (median)", cold["seconds"] if cold else None,
                 note="%d processors; every asset folds its texts; %.0f ms CPU; our peak RSS %d MB" % (
                     processors, cold["cpu_seconds"] * 1e3, peak) if cold else "")

    for index, (query, kind, include, exclude) in enumerate(QUERIES):
        sql, values = statement(include, exclude)
        count = db.execute(sql, values).fetchone()[0]
        times, cpu_times = [], []
        for _ in range(SQLITE_RUNS):
            begin, cpu_begin = time.perf_counter(), time.process_time()
            db.execute(sql, values).fetchone()
            times.append(time.perf_counter() - begin)
            cpu_times.append(time.process_time() - cpu_begin)
        entries = ours.get("sSearch/%d" % index, {})
        mine, median = entries.get("p95"), entries.get("median")
        note = "%d processors; p95 ours %s; median sqlite %.1f ms (%d runs, slowest %.1f ms), ours %s" % (
            processors, "%.1f ms" % (mine["seconds"] * 1e3) if mine else "-", statistics.median(times) * 1e3,
            SQLITE_RUNS, max(times) * 1e3, "%.1f ms" % (median["seconds"] * 1e3) if median else "-")
        if median:
            sqlite_cpu = statistics.median(cpu_times)
            note += "; median CPU sqlite %.0f ms, ours %.0f ms over all workers (%.2fx); matches ours %d, sqlite %d" % (
                sqlite_cpu * 1e3, median["cpu_seconds"] * 1e3, sqlite_cpu / median["cpu_seconds"],
                int(median["matches"]), count)
            if int(median["matches"]) != count:
                note += " (DIFFER)"
        benchlib.row("Search 10^6 assets, p95, %s query %s" % (kind, query),
                     mine["seconds"] if mine else None, statistics.median(times), goal=GOAL, ceiling=CEILING,
                     reference_name="python3 sqlite3 LIKE in memory", note=note)
        fts_sql, fts_values = "SELECT count(*) FROM f WHERE f MATCH ?", [fts_expression(include, exclude)]
        fts_count = db.execute(fts_sql, fts_values).fetchone()[0]
        fts_time = median_time(db, fts_sql, fts_values, FTS_RUNS)
        benchlib.row("Search 10^6 assets, median, %s query %s, against an index" % (kind, query),
                     median["seconds"] if median else None, fts_time, goal=FTS_GOAL,
                     reference_name="python3 sqlite3 FTS5 trigram MATCH in memory",
                     note="median of %d runs; matches ours %s, FTS5 %d%s" % (
                         FTS_RUNS, int(median["matches"]) if median else "-", fts_count,
                         " (DIFFER)" if median and int(median["matches"]) != fts_count else ""))
    sqlite_peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
    print("peak RSS: ours %d MB, the sqlite script %d MB" % (peak, sqlite_peak), file=sys.stderr)


if __name__ == "__main__":
    main()
