"""The search window's whole search over the search engine benchmark's 10^6 assets and 20 queries: the text
searched in the master list's searchable assets, filed as a recent search, shown by the master list, set in the
asset list and its first screen drawn. Against the bare engine over the same assets and items in the same run
(95th percentiles of 50 runs each, the runs of all of them interleaved in a random order, so that a busy moment of
the machine falls on any of them alike): the whole pass at most 1.25x the engine where fewer than 10,000 assets
match, and under 50 ms; for "wav" and "Weather" (a million and an eighth of it) at most 1.2x the engine plus the asset
list's own set-and-draw of that many assets. And the pass at least 2x under python3's sqlite3 LIKE over the same
rows (its median of 3 runs, as the engine's script takes it: a lower bound of its 95th percentile); and, without a
goal, against sqlite listing the same matches in file-name order, the work the window does beyond the count."""

import importlib.util
import json
import os
import sqlite3
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import benchlib  # noqa: E402

# The engine's script holds the rows' formula and the queries' keys for sqlite.
_spec = importlib.util.spec_from_file_location(
    "engine_bench", os.path.join(os.path.dirname(os.path.dirname(HERE)), "Media Info", "CMediaAssetSearchEngine.bench.py"))
engine_bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(engine_bench)

RUNS = 50
SQLITE_RUNS = 3
PASS_GOAL = 1 / 1.25
LISTED_GOAL = 1 / 1.2
SQLITE_GOAL = 2.0
CEILING = 0.050
FEW_MATCHES = 10000
LISTED = {2: "Weather", 3: "wav"}


def limit(value):
    return None if benchlib.SMOKE else value


def our_figures():
    """Each benchmark's aggregates by name: its p95 and median entries, with their counters."""
    argv = [benchlib.program("UIBenchmarks"), "--benchmark_filter=^sSearchWindow(NewSearch|Engine|ListSetAndSort)/",
            "--benchmark_format=json", "--benchmark_repetitions=%d" % RUNS, "--benchmark_report_aggregates_only=true",
            "--benchmark_enable_random_interleaving=true"]
    output = subprocess.run(argv, check=True, stdout=subprocess.PIPE).stdout
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        name = entry.get("run_name", entry["name"]).split("/iterations")[0]
        figures.setdefault(name, {})[entry.get("aggregate_name")] = entry
    return figures


def sqlite_seconds(db, sql, values):
    """The median of SQLITE_RUNS runs of the statement after one warm-up, every row fetched."""
    db.execute(sql, values).fetchall()
    times = []
    for _ in range(SQLITE_RUNS):
        begin = time.perf_counter()
        db.execute(sql, values).fetchall()
        times.append(time.perf_counter() - begin)
    return statistics.median(times)


def main():
    figures = our_figures()
    p95 = lambda name: figures.get(name, {}).get("p95")
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE a (c1 TEXT, c2 TEXT, c3 TEXT)")
    db.executemany("INSERT INTO a VALUES (?, ?, ?)",
                   ([engine_bench.text(i, 0), engine_bench.text(i, 1), engine_bench.text(i, 2)]
                    for i in range(engine_bench.COUNT)))
    for index, (query, kind, include, exclude) in enumerate(engine_bench.QUERIES):
        window = p95("sSearchWindowNewSearch/%d" % index)
        engine = p95("sSearchWindowEngine/%d" % index)
        ours = benchlib.entry_seconds(window) if window else None
        bare = benchlib.entry_seconds(engine) if engine else None
        matches = int(window["matches"]) if window else 0
        note = "%s query; %d matches; %d processors" % (kind, matches, int(window["processors"]) if window else 0)
        if index in LISTED:
            listed = p95("sSearchWindowListSetAndSort/%d" % index)
            reference = (bare + benchlib.entry_seconds(listed)) if (bare is not None and listed) else None
            benchlib.row("search window: whole search of %s, p95" % query, ours, reference, goal=limit(LISTED_GOAL),
                         reference_name="engine plus the asset list's set-and-draw of its matches", note=note)
        elif matches < FEW_MATCHES:
            benchlib.row("search window: whole search of %s, p95" % query, ours, bare, goal=limit(PASS_GOAL),
                         ceiling=limit(CEILING), reference_name="the bare search engine, same run", note=note)
        sql, values = engine_bench.statement(include, exclude)
        benchlib.row("search window: whole search of %s against sqlite, p95" % query, ours,
                     sqlite_seconds(db, sql, values), goal=limit(SQLITE_GOAL),
                     reference_name="python3 sqlite3 LIKE in memory (median of 3)", note=note)
        # The same matches listed in file-name order, as the window lists them: what the count leaves out.
        listing = sql.replace("SELECT count(*)", "SELECT c1", 1) + " ORDER BY c1"
        benchlib.row("search window: whole search of %s against sqlite listing by name, p95" % query, ours,
                     sqlite_seconds(db, listing, values),
                     reference_name="python3 sqlite3 LIKE ... ORDER BY c1, fetchall (median of 3)", note=note)


if __name__ == "__main__":
    main()
