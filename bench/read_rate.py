"""The library's read path as the Python benchmarks measure against it: xq_bench's
Read/UTF-8/<size>MB, in bytes a second."""
import re
import subprocess
import sys


def cpp_rate(bench, size):
    name = f"Read/UTF-8/{size}MB"
    run = subprocess.run([bench, f"--xq_sizes={size}", f"--benchmark_filter=^{name}/"],
                         check=True, capture_output=True, text=True)
    # The console line of the run: "Read/UTF-8/10MB/... 338 ms ... 29.5M/s ..." (multiples of 1024).
    plain = re.sub(r"\x1b\[[0-9;]*m", "", run.stdout)
    found = re.search(rf"^{name}/\S*\s.*?\s([0-9.]+)([kMG]?)/s", plain, re.M)
    if not found:
        sys.exit(f"no {name} figure in the output of {bench}:\n{run.stdout}")
    return float(found.group(1)) * 1024 ** " kMG".index(found.group(2) or " ")
