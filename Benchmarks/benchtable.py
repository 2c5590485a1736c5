"""Runs the comparison scripts (*.bench.py under Benchmarks/, or those whose path contains one of the filters),
prints each row as soon as its script reports it, and at the end one table of them all and the minutes each script
took; the table is also written as JSON into the build folder. An interrupt (Ctrl-C) ends the run with the table of
the rows measured so far."""

import json
import os
import subprocess
import sys
import time

import benchlib


def _scripts(filters):
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    for folder, _, files in os.walk(here):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, here)
            if name.endswith(".bench.py") and (not filters or any(f.lower() in relative.lower() for f in filters)):
                found.append((relative, path))
    return sorted(found)


def _run(relative, path, minutes):
    """The rows of one script, each as soon as the script prints it; the minutes it took go into minutes."""
    print("running %s" % relative, file=sys.stderr, flush=True)
    start = time.monotonic()
    with subprocess.Popen([sys.executable, path], stdout=subprocess.PIPE, text=True) as script:
        try:
            for line in script.stdout:
                if line.startswith("{"):
                    yield dict(json.loads(line)["row"], script=relative)
        except BaseException:
            # An interrupt that reached only this process must not wait for the script to end by itself.
            script.kill()
            raise
    if script.returncode != 0:
        yield {"job": relative, "ours": None, "reference": None, "ratio": None, "goal": None, "ceiling": None,
               "unit": "", "holds": False, "note": "script failed (%d)" % script.returncode,
               "reference_name": "", "script": relative}
    minutes[relative] = (time.monotonic() - start) / 60
    print("%s took %.1f min" % (relative, minutes[relative]), file=sys.stderr, flush=True)


def _amount(value, unit):
    if value is None:
        return "not measured"
    if unit == "s":
        for limit, scale, name in ((1e-6, 1e9, "ns"), (1e-3, 1e6, "us"), (1.0, 1e3, "ms")):
            if value < limit:
                return "%.3g %s" % (value * scale, name)
        return "%.3g s" % value
    return "%.4g %s" % (value, unit)


def _goal(row):
    parts = []
    if row["goal"] is not None:
        parts.append(">= %gx" % row["goal"])
    if row["ceiling"] is not None:
        parts.append("<= %s" % _amount(row["ceiling"], row["unit"]))
    return ", ".join(parts) or "-"


def _cells(row):
    reference = _amount(row["reference"], row["unit"]) if row["reference_name"] else "-"
    if row["reference_name"]:
        reference += " (%s)" % row["reference_name"]
    ratio = "%.2fx" % row["ratio"] if row["ratio"] is not None else ("not measured" if row["reference_name"] else "-")
    holds = {True: "yes", False: "NO", None: "-"}[row["holds"]]
    job = row["job"] + (" [%s]" % row["note"] if row["note"] else "")
    return (job, _amount(row["ours"], row["unit"]), reference, ratio, _goal(row), holds)


HEADINGS = ("job", "ours", "reference", "ratio", "goal", "holds")


def _print_table(rows):
    table = [HEADINGS] + [_cells(row) for row in rows]
    widths = [max(len(line[i]) for line in table) for i in range(len(HEADINGS))]
    for index, line in enumerate(table):
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
        if index == 0:
            print("  ".join("-" * width for width in widths))


def _print_minutes(minutes):
    """Where the run's time went, longest first: the scripts together must stay within half an hour."""
    print("\nminutes per script:")
    for relative, spent in sorted(minutes.items(), key=lambda pair: -pair[1]):
        print("  %5.1f  %s" % (spent, relative))
    print("  %5.1f  all %d scripts" % (sum(minutes.values()), len(minutes)))


def main():
    rows = []
    minutes = {}
    interrupted = False
    try:
        for relative, path in _scripts(sys.argv[1:]):
            for row in _run(relative, path, minutes):
                rows.append(row)
                print(" | ".join("%s: %s" % pair if pair[0] != "job" else pair[1]
                                 for pair in zip(HEADINGS, _cells(row))), flush=True)
    except KeyboardInterrupt:
        interrupted = True
    print("\ninterrupted: the rows measured so far\n" if interrupted else "")
    _print_table(rows)
    _print_minutes(minutes)
    output = os.path.join(benchlib.build_dir(), "bench.json")
    with open(output, "w") as file:
        json.dump(rows, file, indent=1)
    print("\nwritten to %s" % output)
    if interrupted:
        sys.exit(130)


if __name__ == "__main__":
    main()
