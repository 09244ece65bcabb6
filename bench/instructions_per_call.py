#!/usr/bin/env python3
"""Instructions per call of the main window's tree functions, counted by callgrind.

Runs app-bench under valgrind --tool=callgrind for one network size, collecting only inside the
given functions of w_main_frame, and divides what each benchmark's calls cost by their number.
Counts of instructions do not move with the machine's caches or load, as times do.

    bench/instructions_per_call.py build-bench/bin/app-bench 100000 [tv_finditem ...]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

DEFAULT = ["tv_finditem", "tv_gettapdata", "tv_settapdata"]


def per_call(annotated, functions):
    """Each function's cost per call from its benchmark, from callgrind_annotate --tree=caller."""
    caller = re.compile(
        r"\s*([\d,]+) \([^)]*\)\s+<\s+.*::BM_(\w+)\(benchmark::State&\) \(([\d,]+)x\)")
    callee = re.compile(r"\*\s+\S*w_main_frame::(tv_\w+)\(")
    found, callers = {}, []
    for line in annotated.splitlines():
        m = caller.match(line)
        if m:
            callers.append((m.group(2), int(m.group(1).replace(",", "")),
                            int(m.group(3).replace(",", ""))))
            continue
        m = callee.search(line)
        if m and m.group(1) in functions:
            for name, cost, calls in callers:
                if name == m.group(1):
                    found[name] = cost / calls
        if "*" in line:
            callers = []
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("app_bench", help="the app-bench program of a build without sanitizers")
    parser.add_argument("inputs", type=int, help="network size: 1000, 10000 or 100000")
    parser.add_argument("functions", nargs="*", default=DEFAULT, help="tree functions to count")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
        command += [f"--toggle-collect=tapmanager::w_main_frame::{f}*" for f in args.functions]
        command += [args.app_bench, f"--benchmark_filter=({'|'.join(args.functions)})/{args.inputs}$",
                    "--benchmark_min_time=0.1"]
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller", out],
                                   capture_output=True, text=True, check=True).stdout
    found = per_call(annotated, set(args.functions))
    for f in args.functions:
        print(f"{f} {args.inputs} " + (f"{found[f]:.1f}" if f in found else "not measured"))
    return 0 if len(found) == len(args.functions) else 1


if __name__ == "__main__":
    sys.exit(main())
