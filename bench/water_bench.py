#!/usr/bin/env python3
"""The cost of --water: runs of the complex with the most waters, and of a
structure of copies of it holding more than 5,000 waters, with and without
--water (and --tsv, so that the bridges are written too). Prints the median
wall time of each and their ratio.

    water_bench.py VARNELIX COMPLEXES_DIR [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def waters(path):
    with open(path, encoding="latin-1") as f:
        return sum(1 for l in f if l.startswith(("ATOM", "HETATM")) and l[17:20] == "HOH")


def copies(source, count, target):
    """`count` copies of the ATOM and HETATM records of `source`, each moved
    150 A from the last on a grid."""
    with open(source, encoding="latin-1") as f:
        atoms = [l.rstrip("\n") for l in f if l.startswith(("ATOM  ", "HETATM"))]
    with open(target, "w", encoding="latin-1") as out:
        for k in range(count):
            shift = (150.0 * (k % 4), 150.0 * (k // 4 % 4), 150.0 * (k // 16))
            for line in atoms:
                xyz = [float(line[30 + 8 * a:38 + 8 * a]) + shift[a] for a in range(3)]
                out.write("%s%8.3f%8.3f%8.3f%s\n" % (line[:30], xyz[0], xyz[1], xyz[2], line[54:]))
        out.write("END\n")


def median_seconds(binary, args, cwd, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([binary] + args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    names = [n for n in os.listdir(folder) if n.endswith(".pdb")]
    largest = max(names, key=lambda n: waters(os.path.join(folder, n)))
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(folder, largest), os.path.join(work, largest))
        count = 5000 // waters(os.path.join(folder, largest)) + 1
        copies(os.path.join(folder, largest), count, os.path.join(work, "copies.pdb"))
        print("--water (median of %d runs, --tsv)" % runs)
        print("%-28s %8s %10s %10s %6s" % ("structure", "waters", "without", "with", "ratio"))
        for name, label in ((largest, largest), ("copies.pdb", "%d copies of %s" % (count, largest))):
            without = median_seconds(binary, ["--tsv", name], work, runs)
            with_water = median_seconds(binary, ["--tsv", "--water", name], work, runs)
            print("%-28s %8d %9.3fs %9.3fs %6.2f" % (label, waters(os.path.join(work, name)), without, with_water,
                                                    with_water / without))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
