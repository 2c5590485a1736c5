"""Runs the comparison scripts (*.bench.py under Benchmarks/, or those whose path contains one of the filters) and
prints their rows as one table; the table is also written as JSON into the build folder."""

import json
import os
import subprocess
import sys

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


def _run(relative, path):
    print("running %s" % relative, file=sys.stderr, flush=True)
    result = subprocess.run([sys.executable, path], stdout=subprocess.PIPE, text=True)
    rows = []
    for line in result.stdout.splitlines():
        if line.startswith("{"):
            rows.append(dict(json.loads(line)["row"], script=relative))
    if result.returncode != 0:
        rows.append({"job": relative, "ours": None, "reference": None, "ratio": None, "goal": None, "ceiling": None,
                     "unit": "", "holds": False, "note": "script failed (%d)" % result.returncode,
                     "reference_name": "", "script": relative})
    return rows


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


def main():
    rows = []
    for relative, path in _scripts(sys.argv[1:]):
        rows.extend(_run(relative, path))
    table = [("job", "ours", "reference", "ratio", "goal", "holds")]
    for row in rows:
        reference = _amount(row["reference"], row["unit"]) if row["reference_name"] else "-"
        if row["reference_name"]:
            reference += " (%s)" % row["reference_name"]
        ratio = "%.2fx" % row["ratio"] if row["ratio"] is not None else ("not measured" if row["reference_name"] else "-")
        holds = {True: "yes", False: "NO", None: "-"}[row["holds"]]
        job = row["job"] + (" [%s]" % row["note"] if row["note"] else "")
        table.append((job, _amount(row["ours"], row["unit"]), reference, ratio, _goal(row), holds))
    widths = [max(len(line[i]) for line in table) for i in range(len(table[0]))]
    for index, line in enumerate(table):
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
        if index == 0:
            print("  ".join("-" * width for width in widths))
    output = os.path.join(benchlib.build_dir(), "bench.json")
    with open(output, "w") as file:
        json.dump(rows, file, indent=1)
    print("\nwritten to %s" % output)


if __name__ == "__main__":
    main()
