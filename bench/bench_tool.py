#!/usr/bin/env python3
"""The xqscript tool against the library's read path, in the same run on the same bytes.

    taskset -c 3 bench/bench_tool.py --bench build/default/bench/xq_bench \
        --tool build/default/tests/tool/prefix/bin/xqscript --root build/default/tests/tool/prefix/share/xq_scriptutil

R is Google Benchmark's Read/UTF-8/<size>MB of xq_bench (OpenForRead, every GetOneCommand, the
typed GetPara each parameter's kind calls for) on the script that `xq_bench --xq_export` writes.
On that script, best of a few runs each, the wall time and the peak resident memory of
  - check, convert, dump --jsonl (to /dev/null)                     targets 1.5, 2.5, 2.5 R
  - diff of the script against a copy with every hundredth command changed
                                                                      target 4 R, memory 1.5x both inputs
  - build from the dump's JSON Lines                                  target 3 R, memory 256 MiB
Run it pinned to one core (taskset): the figures are then of one core.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from read_rate import cpp_rate


def run_once(args, stdout):
    """Wall seconds and peak resident bytes of one run of the tool."""
    start = time.perf_counter()
    with open(stdout, "wb") as out:
        proc = subprocess.Popen(args, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"{' '.join(args)} ended with {code}")
    return seconds, usage.ru_maxrss * 1024


def best_of(rounds, args, stdout=os.devnull):
    runs = [run_once(args, stdout) for _ in range(rounds)]
    return min(s for s, _ in runs), max(m for _, m in runs)


def changed_copy(tool, root, script, out):
    """The script as normalised MML with every hundredth command's first number changed."""
    mml = os.path.join(os.path.dirname(out), "normalised.txt")
    with open(mml, "wb") as f:
        subprocess.run([tool, "--root", root, "--no-progress", "dump", "--format", "mml", script], stdout=f,
                       stderr=subprocess.DEVNULL, check=False)
    with open(mml, encoding="utf-8", errors="surrogateescape") as src, \
            open(out, "w", encoding="utf-8", errors="surrogateescape") as dst:
        dst.write("// SlotFlagVer=1.1 \n//{{script_version=2.1.3.2}}\n// encoding=\"UTF-8\"\n\n")
        for n, line in enumerate(src):
            if n % 100 == 50:
                line = re.sub(r"=(-?\d+)", lambda m: "=" + str(int(m.group(1)) + 1), line, count=1)
            dst.write(line)
    os.remove(mml)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True, help="the xq_bench program")
    ap.add_argument("--tool", required=True, help="the xqscript program")
    ap.add_argument("--root", required=True, help="an installed root of the tool, copied")
    ap.add_argument("--size", type=int, default=100, help="MB of the script (default 100)")
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.bench, f"--xq_sizes={args.size}", f"--xq_export={tmp}"], check=True,
                       stdout=subprocess.DEVNULL)
        script = os.path.join(tmp, "script.txt")
        size = os.path.getsize(script)
        root = os.path.join(tmp, "root")
        shutil.copytree(args.root, root)
        catalogue = os.path.join(root, "cbb/trans/core/conf/xml/script/command_catalogue.txt")
        with open(catalogue, "a") as cat, open(os.path.join(tmp, "names.txt")) as names:
            cat.write(names.read())
        tool = [args.tool, "--root", root, "--no-progress"]
        other = os.path.join(tmp, "changed.txt")
        changed_copy(args.tool, root, script, other)
        jsonl = os.path.join(tmp, "script.jsonl")
        subprocess.run(tool + ["dump", "--jsonl", script], stdout=open(jsonl, "wb"), check=True)
        out = os.path.join(tmp, "out.txt")

        rate = cpp_rate(args.bench, args.size)
        r_seconds = size / rate
        both = size + os.path.getsize(other)
        rows = [
            ("check", tool + ["check", script], 1.5, None),
            ("convert", tool + ["convert", script, "-o", out], 2.5, None),
            ("dump --jsonl", tool + ["dump", "--jsonl", script], 2.5, None),
            ("diff (1 % of commands changed)", tool + ["diff", script, other], 4, 1.5 * both),
            ("build from the dump", tool + ["build", jsonl, "-o", out], 3, 256 * 1048576),
        ]
        figures = [(label, best_of(args.rounds, cmd), target, memory) for label, cmd, target, memory in rows]

    mb = size / 1048576
    cores = len(os.sched_getaffinity(0))
    print(f"\nxqscript on the {mb:.0f} MB script ({cores} of {os.cpu_count()} cores allowed), R = "
          f"Read/UTF-8/{args.size}MB: {r_seconds:.2f} s\n")
    print("| subcommand | seconds | time / R | target | peak memory | memory target | |")
    print("|---|---|---|---|---|---|---|")
    for label, (seconds, peak), target, memory in figures:
        ratio = seconds / r_seconds
        met = ratio <= target and (memory is None or peak <= memory)
        mem_target = "" if memory is None else f"<= {memory / 1048576:.0f} MiB"
        print(f"| {label} | {seconds:.2f} | {ratio:.2f} | <= {target} | {peak / 1048576:.0f} MiB | {mem_target} "
              f"| {'met' if met else 'MISS'} |")


if __name__ == "__main__":
    main()
