#!/usr/bin/env python3
"""The cost of --protonated: runs of the capacity-size input (made by
varnelix_bench --capacity-input from the largest complex) with and without
--protonated. Prints the median wall time and peak resident memory of each
and their ratios.

    protonated_bench.py VARNELIX VARNELIX_BENCH COMPLEXES_DIR [runs]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(binary, args, cwd):
    """Wall seconds and the child's peak resident KiB of one run."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(binary, [binary, *args])
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s %s failed" % (binary, " ".join(args)))
    return seconds, usage.ru_maxrss


def main():
    binary, bench, complexes = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    largest = max((f for f in os.listdir(complexes) if f.endswith(".pdb")),
                  key=lambda f: os.path.getsize(os.path.join(complexes, f)))
    work = tempfile.mkdtemp(prefix="varnelix-protonated-bench-")
    try:
        capacity = os.path.join(work, "capacity.pdb")
        subprocess.run([bench, "--capacity-input", os.path.join(complexes, largest), capacity], check=True,
                       stdout=subprocess.DEVNULL)
        figures = {}
        for name, args in (("default", [capacity]), ("--protonated", ["--protonated", capacity])):
            # In turn, so that a drift of the machine's speed moves both alike.
            figures[name] = [run_once(binary, args, work) for _ in range(runs)]
        base_s = statistics.median(s for s, _ in figures["default"])
        base_kib = statistics.median(k for _, k in figures["default"])
        print("protonated structure, capacity input from %s (%d runs, medians):" % (largest, runs))
        for name, results in figures.items():
            s = statistics.median(x for x, _ in results)
            kib = statistics.median(k for _, k in results)
            print("  %-13s %8.3f s %9d KiB   %5.2fx time %5.2fx memory" % (name, s, kib, s / base_s, kib / base_kib))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
