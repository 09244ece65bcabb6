#!/usr/bin/env python3
"""Writes an embedded network database of a given number of inputs.

Spectrum analysers stand at the root, Quivera modules under them, and test point selectors
of 16 and 32 ports under the modules, every other one on a port of the selector before it.
The code tables are those of the demo network. Port 1 of every selector is ON.
"""

import argparse
import os
import sqlite3
import sys


def code_table_statements(demo_sql):
    with open(demo_sql, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("INSERT INTO") and not line.startswith("INSERT INTO system_vmx"):
                yield line


def network_rows(inputs):
    def row(group, tap, alias, control, status, type_, parent_group, parent_tap):
        local = f"{type_}@{group}_{tap}"
        return (group, tap, "", 0, 0, "2026-01-01", alias or local, local, control, "",
                status, type_, "", parent_group, parent_tap, status, "", "", "")

    rows = [row(0, 0, "Network", "none", "none", "root", 0, 0)]
    analysers = max(1, inputs // 10000)
    modules = max(1, inputs // 1000)
    for a in range(1, analysers + 1):
        rows.append(row(1, a, f"Analyser {a}", "PASSIVE", "DISP", "jex", 0, 0))
    for m in range(modules):
        rows.append(row(2 + m, 1, f"Module {m + 1}", "FSK", "ON", "qvm", 1, 1 + m % analysers))
    k = 0
    while len(rows) - 1 < inputs:
        ports = 16 if k % 2 == 0 else 32
        group = 1000 + k
        if k % 2 == 0:
            parent = (2 + (k // 2) % modules, 1)
        else:
            parent = (group - 1, 3)
        type_ = f"kyv{ports}"
        for port in range(1, ports + 1):
            if len(rows) - 1 >= inputs:
                break
            rows.append(row(group, port, None, "FSK", "ON" if port == 1 else "OFF", type_,
                            *parent))
        k += 1
    return rows[: inputs + 1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("inputs", type=int, help="number of inputs, the root not counted")
    parser.add_argument("output", help="database file to write (replaced)")
    parser.add_argument("--schema", required=True, help="directory of sqlite.sql and demo.sql")
    args = parser.parse_args()
    if args.inputs < 1:
        sys.exit("netgen: the number of inputs must be at least 1")

    if os.path.exists(args.output):
        os.remove(args.output)
    db = sqlite3.connect(args.output)
    with open(os.path.join(args.schema, "sqlite.sql"), encoding="utf-8") as f:
        db.executescript(f.read())
    with db:
        for statement in code_table_statements(os.path.join(args.schema, "demo.sql")):
            db.execute(statement)
        db.executemany("INSERT INTO system_vmx VALUES (" + ", ".join("?" * 19) + ")",
                       network_rows(args.inputs))
    db.close()


if __name__ == "__main__":
    main()
