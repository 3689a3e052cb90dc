#!/usr/bin/env python3
"""Reading a 10 MB script from Python, every value touched, against the C++ read path in the
same run on the same bytes.

    bench_python.py --bench build/default/bench/xq_bench --module build/default/python

The C++ figure is Google Benchmark's Read/UTF-8/10MB of xq_bench (OpenForRead, every
GetOneCommand, the typed GetPara each parameter's kind calls for); the Python figure is the
best of a few runs of a loop over xq_scriptutil.open() that touches every name, value and
object group. Prints the ratio of the times (target: at most 3).
"""
import argparse
import re
import os
import subprocess
import sys
import tempfile
import time


def touch(params):
    """Names, values and groups of a parameter list (or of a list of groups) touched; their count."""
    n = 0
    if params and isinstance(params[0], list):
        return sum(touch(g) for g in params)
    for p in params:
        n += len(p.name)
        for v in p.values:
            n += 1 if v is not None else 0
        for g in p.groups:
            n += touch(g)
    return n


def python_seconds(xq, path, rounds):
    best = None
    count = 0
    for _ in range(rounds):
        start = time.perf_counter()
        count = 0
        with xq.open(path) as script:
            for cmd in script:
                count += touch(cmd.parameters)
            assert not script.errors
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, count


# The typed reader each parameter's kind calls for, by the first letter of its name, as the C++
# read path picks them (testing/script_gen.h); groups are walked.
READERS = {"i": "get_int", "n": "get_int", "l": "get_uint_list", "r": "get_int_list", "f": "get_float"}


def typed_seconds(xq, path):
    start = time.perf_counter()
    with xq.open(path) as script:
        for cmd in script:
            for p in cmd.parameters:
                if p.groups:
                    touch(p.groups)
                else:
                    getattr(cmd, READERS.get(p.name[:1], "get_str"))(p.name)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True, help="the xq_bench program")
    ap.add_argument("--module", required=True, help="directory of the built module")
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    sys.path.insert(0, args.module)
    import xq_scriptutil as xq

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.bench, f"--xq_export={tmp}"], check=True)
        path = os.path.join(tmp, "script.txt")
        size = os.path.getsize(path)
        names = {}
        for line in open(os.path.join(tmp, "names.txt")):
            name, code = line.split(" = ")
            names[name] = int(code)
        xq.register_commands(names)

        run = subprocess.run([args.bench, "--xq_sizes=10", "--benchmark_filter=^Read/UTF-8/10MB/"],
                             check=True, capture_output=True, text=True)
        # The console line of the run: "Read/UTF-8/10MB/... 338 ms ... 29.5M/s ..." (multiples of 1024).
        plain = re.sub(r"\x1b\[[0-9;]*m", "", run.stdout)
        found = re.search(r"^Read/UTF-8/10MB/\S*\s.*?\s([0-9.]+)([kMG]?)/s", plain, re.M)
        if not found:
            sys.exit("no Read/UTF-8/10MB figure in the output of " + args.bench + ":\n" + run.stdout)
        cpp_rate = float(found.group(1)) * 1024 ** " kMG".index(found.group(2) or " ")
        cpp_seconds = size / cpp_rate

        py_seconds, touched = python_seconds(xq, path, args.rounds)
        typed = typed_seconds(xq, path)

    ratio = py_seconds / cpp_seconds
    mb = size / 1048576
    print(f"\nPython read path ({os.cpu_count()} cores, {mb:.1f} MB, {touched} names and values touched)\n")
    print("| figure | value | target | |")
    print("|---|---|---|---|")
    print(f"| C++ read path (Read/UTF-8/10MB), MB/s | {cpp_rate / 1048576:.1f} | | |")
    print(f"| Python, every value touched, MB/s | {mb / py_seconds:.1f} | | |")
    print(f"| Python time / C++ read path time | {ratio:.2f} | <= 3 | {'met' if ratio <= 3 else 'MISS'} |")
    print(f"| Python, the typed accessor of every parameter, time / C++ time | {typed / cpp_seconds:.2f} | | |")


if __name__ == "__main__":
    main()
