#!/usr/bin/env python3
"""Reading a script from Python against the C++ read path in the same run on the same bytes.

    taskset -c 3 bench_python.py --bench build/default/bench/xq_bench --module build/default/python

The C++ figure R is Google Benchmark's Read/UTF-8/<size>MB of xq_bench (OpenForRead, every
GetOneCommand, the typed GetPara each parameter's kind calls for). The Python figures are the
best of a few runs of a loop over xq_scriptutil.open() that
  - only iterates (every Command made),                            target <= 1.5 R
  - touches every name, value and object group of every command,   target <= 3 R
  - reads each parameter through the typed accessor its kind calls for, as R does (shown).
Run it pinned to one core (taskset): the figures are then of one core.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from read_rate import cpp_rate


def touch(params):
    """Names, values and groups of a parameter list touched; their count."""
    n = 0
    for p in params:
        n += len(p.name)
        for v in p.values:
            n += 1 if v is not None else 0
        for g in p.groups:
            n += touch(g)
    return n


def iterate_only(xq, path):
    count = 0
    with xq.open(path) as script:
        for _ in script:
            count += 1
        assert not script.errors
    return count


def every_value(xq, path):
    count = 0
    with xq.open(path) as script:
        for cmd in script:
            count += touch(cmd.parameters)
    return count


# The typed reader each parameter's kind calls for, by the first letter of its name, as the C++
# read path picks them (testing/script_gen.h); groups are walked.
READERS = {"i": "get_int", "n": "get_int", "l": "get_uint_list", "r": "get_int_list", "f": "get_float"}


def typed(xq, path):
    count = 0
    with xq.open(path) as script:
        for cmd in script:
            for p in cmd.parameters:
                if p.groups:
                    count += sum(touch(g) for g in p.groups)
                else:
                    getattr(cmd, READERS.get(p.name[:1], "get_str"))(p.name)
                    count += 1
    return count


def best_of(rounds, loop, xq, path):
    best, count = None, 0
    for _ in range(rounds):
        start = time.perf_counter()
        count = loop(xq, path)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True, help="the xq_bench program")
    ap.add_argument("--module", required=True, help="directory holding the built xq_scriptutil package")
    ap.add_argument("--size", type=int, default=100, help="MB of the script (default 100)")
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    sys.path.insert(0, args.module)
    import xq_scriptutil as xq

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.bench, f"--xq_sizes={args.size}", f"--xq_export={tmp}"], check=True)
        path = os.path.join(tmp, "script.txt")
        size = os.path.getsize(path)
        names = {}
        for line in open(os.path.join(tmp, "names.txt")):
            name, code = line.split(" = ")
            names[name] = int(code)
        xq.register_commands(names)

        rate = cpp_rate(args.bench, args.size)
        cpp_seconds = size / rate
        figures = [(label, target, best_of(args.rounds, loop, xq, path))
                   for label, target, loop in (("iterating only", 1.5, iterate_only),
                                               ("every name, value and group touched", 3, every_value),
                                               ("the typed accessor of every parameter", None, typed))]

    mb = size / 1048576
    cores = len(os.sched_getaffinity(0))
    print(f"\nPython read path ({mb:.0f} MB, {cores} of {os.cpu_count()} cores allowed)\n")
    print("| figure | MB/s | time / C++ read path time | target | |")
    print("|---|---|---|---|---|")
    print(f"| C++ read path (Read/UTF-8/{args.size}MB) | {rate / 1048576:.1f} | 1.00 | | |")
    for label, target, (seconds, _count) in figures:
        ratio = seconds / cpp_seconds
        verdict = "" if target is None else ("met" if ratio <= target else "MISS")
        print(f"| Python, {label} | {mb / seconds:.1f} | {ratio:.2f} | {'' if target is None else f'<= {target}'} "
              f"| {verdict} |")


if __name__ == "__main__":
    main()
