"""Batch benchmark: every complex of tests/data/complexes in PDB format and
its mmCIF conversion (written by gemmi) as one batch with --jobs 1 and
--jobs 2, against a shell loop of single runs over the same files. Prints the
median wall time, the speed-up of --jobs 2 over the loop and the peak memory
(maximum resident set, from GNU time) of each.

    /usr/bin/python3 bench/batch_bench.py VARNELIX COMPLEXES [runs]
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import gemmi


def convert(pdb, cif):
    st = gemmi.read_structure(pdb)
    groups = gemmi.MmcifOutputGroups(True)
    groups.group_pdb = True
    st.make_mmcif_document(groups).write_file(cif)


def measure(command, cwd):
    """Wall seconds, CPU seconds (user and system) and peak resident KiB of
    one run of `command`, the processes it waited for included, as GNU time
    reports them."""
    with tempfile.NamedTemporaryFile("r", dir=cwd, suffix=".time") as report:
        start = time.perf_counter()  # finer than time's own 10 ms
        subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report.name] + command, cwd=cwd, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        user, system, kib = report.read().split()[-3:]
    return wall, float(user) + float(system), int(kib)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    binary, complexes = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = max(1, int(sys.argv[3])) if len(sys.argv) == 4 else 5
    work = tempfile.mkdtemp(prefix="varnelix-batch-bench-")
    try:
        # PDB files and their conversions in folders of their own: one stem,
        # two output folders.
        os.mkdir(os.path.join(work, "pdb"))
        os.mkdir(os.path.join(work, "cif"))
        inputs = []
        for pdb in sorted(glob.glob(os.path.join(complexes, "*.pdb"))):
            name = os.path.basename(pdb)
            shutil.copy(pdb, os.path.join(work, "pdb", name))
            convert(pdb, os.path.join(work, "cif", name[:-4] + ".cif"))
            inputs.append(os.path.join("pdb", name))
        inputs += [os.path.join("cif", n[len("pdb/"):-4] + ".cif") for n in inputs]
        atoms = sum(1 for n in inputs[:len(inputs) // 2] for line in open(os.path.join(work, n), "rb")
                    if line.startswith(b"ATOM"))

        largest = max(inputs[:len(inputs) // 2], key=lambda n: os.path.getsize(os.path.join(work, n)))
        commands = {
            "single run of the largest": [binary, largest],
            "shell loop of single runs": ["bash", "-c", 'for f; do "$0" "$f" >/dev/null || exit 1; done',
                                          binary] + inputs,
            "--batch --jobs 1": [binary, "--jobs", "1", "--batch"] + inputs,
            "--batch --jobs 2": [binary, "--jobs", "2", "--batch"] + inputs,
        }
        # The three alternate run by run, so that a change in the machine's
        # load falls on all of them alike; one run first to warm the caches.
        for command in commands.values():
            measure(command, work)
        figures = {label: [] for label in commands}
        for _ in range(runs):
            for label, command in commands.items():
                figures[label].append(measure(command, work))

        print("\nBatch: %d files (%d complexes of %s in PDB and as mmCIF, %d ATOM records each way); "
              "median of %d runs" % (len(inputs), len(inputs) // 2, complexes, atoms, runs))
        print("  %-27s %10s %10s %12s" % ("", "wall", "cpu", "peak memory"))
        wall = {}
        for label, values in figures.items():
            wall[label] = statistics.median(w for w, _, _ in values)
            cpu = statistics.median(c for _, c, _ in values)
            peak = max(k for _, _, k in values)
            print("  %-27s %8.3f s %8.3f s %8.1f MiB%s" % (label, wall[label], cpu, peak / 1024.0,
                                                             "  (%s)" % largest if "largest" in label else ""))
        loop = wall["shell loop of single runs"]
        print("  speed-up over the shell loop (wall): --jobs 1 %.2fx, --jobs 2 %.2fx (goal for --jobs 2: 1.7x)"
              % (loop / wall["--batch --jobs 1"], loop / wall["--batch --jobs 2"]))
        with open("/proc/loadavg") as f:
            print("  load average of the machine at the end: %s" % " ".join(f.read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
