#!/usr/bin/env python3
"""A trajectory: frames of a system of about 20,000 atoms (copies of the
largest complex), each frame a MODEL block with every atom moved a little,
as a simulation writes them. Runs varnelix on one frame and on all of them
and prints the wall time per frame, their ratio and the peak memory of
each run.

    trajectory_bench.py VARNELIX COMPLEXES_DIR [frames] [runs]
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_ATOMS = 20000


def system(folder):
    """ATOM records of copies of the complex with the most atoms, 150 A apart,
    up to about TARGET_ATOMS atoms."""
    def atoms_of(path):
        with open(path, encoding="latin-1") as f:
            return [l.rstrip("\n") for l in f if l.startswith("ATOM  ")]
    complexes = [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".pdb")]
    atoms = max((atoms_of(p) for p in complexes), key=len)
    copies = max(1, round(TARGET_ATOMS / len(atoms)))
    lines = []
    for k in range(copies):
        shift = (150.0 * k, 0.0, 0.0)
        for line in atoms:
            xyz = [float(line[30 + 8 * a:38 + 8 * a]) + shift[a] for a in range(3)]
            lines.append((line[:30], xyz, line[54:]))
    return lines


def write_frames(lines, frames, path):
    with open(path, "w", encoding="latin-1") as out:
        for f in range(frames):
            out.write("MODEL     %4d\n" % (f + 1))
            for n, (head, xyz, tail) in enumerate(lines):
                # A deterministic wobble of up to 0.3 A per axis, other in each frame.
                out.write("%s%8.3f%8.3f%8.3f%s\n" % (head, xyz[0] + 0.3 * math.sin(n * 0.7 + f),
                                                   xyz[1] + 0.3 * math.sin(n * 1.3 + 2 * f),
                                                   xyz[2] + 0.3 * math.sin(n * 0.9 + 3 * f), tail))
            out.write("ENDMDL\n")
        out.write("END\n")


def run(binary, args, cwd):
    """Wall seconds and peak resident memory (MiB) of one run."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen([binary] + args, cwd=cwd, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("varnelix failed on %s" % args)
    return seconds, usage.ru_maxrss / 1024.0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    work = tempfile.mkdtemp(prefix="varnelix-trajectory-")
    try:
        lines = system(folder)
        write_frames(lines, 1, os.path.join(work, "one.pdb"))
        write_frames(lines, frames, os.path.join(work, "all.pdb"))
        size = os.path.getsize(os.path.join(work, "all.pdb")) / 2**20
        one = [run(binary, ["one.pdb"], work) for _ in range(runs)]
        many = [run(binary, ["all.pdb"], work) for _ in range(runs)]
        one_time = statistics.median(t for t, _ in one)
        many_time = statistics.median(t for t, _ in many)
        per_frame = many_time / frames
        print("trajectory: %d atoms a frame, %d frames (%.0f MiB of PDB), medians of %d runs" %
              (len(lines), frames, size, runs))
        print("  one frame      %8.3f s   peak %7.1f MiB" % (one_time, max(m for _, m in one)))
        print("  every frame    %8.3f s   peak %7.1f MiB   %.4f s a frame, %.2f of one frame's run" %
              (many_time, max(m for _, m in many), per_frame, per_frame / one_time))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
