#!/usr/bin/env python3
"""A trajectory: frames of a system of about 20,000 atoms (copies of the
largest complex), each frame a MODEL block with every atom moved a little,
as a simulation writes them. Runs varnelix on one frame and on all of them
and prints the wall time per frame, their ratio and the peak memory of
each run. Then the peak memory of all the frames against a tenth of them,
from the command line and from Python's analyse(path), for that system and
for the largest complex alone: read model by model, a trajectory needs
about the memory of a shorter one and what its records hold (the records
of the larger system, twice as many a frame, are most of its figure).

    trajectory_bench.py VARNELIX COMPLEXES_DIR [frames] [runs]

The Python package is taken from the folder `python` beside VARNELIX (the
build tree), or from PYTHONPATH; without it the Python figures are left out.
"""
import math
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_ATOMS = 20000


def system(folder, target=TARGET_ATOMS):
    """ATOM records of copies of the complex with the most atoms, 150 A apart,
    up to about `target` atoms (at least one copy)."""
    def atoms_of(path):
        with open(path, encoding="latin-1") as f:
            return [l.rstrip("\n") for l in f if l.startswith("ATOM  ")]
    complexes = [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".pdb")]
    atoms = max((atoms_of(p) for p in complexes), key=len)
    copies = max(1, round(target / len(atoms)))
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


def run(binary, args, cwd, env=None):
    """Wall seconds and peak resident memory (MiB) of one run."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen([binary] + args, cwd=cwd, stdout=null, stderr=null, env=env)
        _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed on %s" % (os.path.basename(binary), args))
    return seconds, usage.ru_maxrss / 1024.0


def python_env(binary):
    """The environment of a Python that imports the package, or None."""
    env = dict(os.environ)
    beside = os.path.join(os.path.dirname(binary), "python")
    if os.path.isdir(os.path.join(beside, "varnelix")):
        env["PYTHONPATH"] = beside + os.pathsep + env.get("PYTHONPATH", "")
    probe = subprocess.run([sys.executable, "-c", "import varnelix"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return env if probe.returncode == 0 else None


# Peak memory of Python's analyse on a path, the package imported first as
# in any script that uses it.
ANALYSE = "import sys, varnelix; varnelix.analyse(sys.argv[1])"


def peak_ratio(label, fewer, more, frames_fewer, frames_more):
    print("  %-28s %4d frames peak %7.1f MiB, %4d frames peak %7.1f MiB: %.2fx" %
          (label, frames_fewer, fewer, frames_more, more, more / fewer))


def written(folder, frames, path, target=TARGET_ATOMS):
    """Writes the trajectory from a process of its own and returns its atoms
    a frame. A child's peak memory counts what it had before it started the
    program, its parent's: this script stays as small as it started."""
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--write", folder, str(frames), path,
                          str(target)], check=True, stdout=subprocess.PIPE, text=True).stdout
    return int(out)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--write":
        lines = system(sys.argv[2], int(sys.argv[5]))
        write_frames(lines, int(sys.argv[3]), sys.argv[4])
        print(len(lines))
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    work = tempfile.mkdtemp(prefix="varnelix-trajectory-")
    try:
        atoms = written(folder, 1, os.path.join(work, "one.pdb"))
        written(folder, frames, os.path.join(work, "all.pdb"))
        size = os.path.getsize(os.path.join(work, "all.pdb")) / 2**20
        one = [run(binary, ["one.pdb"], work) for _ in range(runs)]
        many = [run(binary, ["all.pdb"], work) for _ in range(runs)]
        one_time = statistics.median(t for t, _ in one)
        many_time = statistics.median(t for t, _ in many)
        per_frame = many_time / frames
        print("trajectory: %d atoms a frame, %d frames (%.0f MiB of PDB), medians of %d runs" %
              (atoms, frames, size, runs))
        print("  one frame      %8.3f s   peak %7.1f MiB" % (one_time, max(m for _, m in one)))
        print("  every frame    %8.3f s   peak %7.1f MiB   %.4f s a frame, %.2f of one frame's run" %
              (many_time, max(m for _, m in many), per_frame, per_frame / one_time))

        # Peak memory against a tenth of the frames: the medians of the runs.
        tenth = max(1, frames // 10)
        env = python_env(binary)
        for target in (TARGET_ATOMS, 0):
            system_atoms = written(folder, tenth, os.path.join(work, "tenth.pdb"), target)
            if target != TARGET_ATOMS:
                written(folder, frames, os.path.join(work, "all.pdb"), target)
                many = [run(binary, ["all.pdb"], work) for _ in range(runs)]
            fewer = statistics.median(m for _, m in (run(binary, ["tenth.pdb"], work) for _ in range(runs)))
            more = statistics.median(m for _, m in many)
            print("peak memory of %d frames against %d, %d atoms a frame, medians of %d runs" %
                  (frames, tenth, system_atoms, runs))
            peak_ratio("command line", fewer, more, tenth, frames)
            if env is None:
                print("  Python analyse: the varnelix package does not import; left out")
                continue

            def analysed(name):
                return statistics.median(
                    run(sys.executable, ["-c", ANALYSE, name], work, env)[1] for _ in range(runs))
            peak_ratio("Python analyse(path)", analysed("tenth.pdb"), analysed("all.pdb"), tenth, frames)
        print("  (no peak reads below this script's own, %.1f MiB, which each run starts from)" %
              (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
