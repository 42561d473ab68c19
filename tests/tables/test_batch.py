"""Batch runs (--batch, --from, --jobs, --out-dir): the outputs of single
runs, one standard output line per structure in input order, failures that
stop nothing else, duplicate output names refused before anything runs, the
summary and bonds tables, and Ctrl-C.

    /usr/bin/python3 tests/tables/test_batch.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import errno
import os
import pty
import select
import shutil
import signal
import subprocess
import time
import unittest

from tables_support import (BOND_COLUMNS, COLUMNS, COMPLEXES, FLIP_COLUMNS, PAIR_COLUMNS, RESIDUE_COLUMNS, ROOT,
                            RUN_TIMEOUT,
                            SUMMARY_COLUMNS, SUMMARY_COLUMNS_12, WATER_COLUMNS, TempDirTest, complexes, mask_report_date, read_json,
                            read_tsv, run)

BINARY = None
BAD_NUMBER = os.path.join(ROOT, "tests", "data", "e2e", "bad-letter-in-coordinate", "letter.pdb")


COMBINED = {"varnelix-summary.tsv", "varnelix-records.tsv", "varnelix-bonds.tsv", "varnelix-residues.tsv",
            "varnelix-flips.tsv", "varnelix-pairs.tsv", "varnelix-clashes.tsv"}


def files_under(folder):
    """Every file below `folder`, by path relative to it."""
    found = {}
    for base, _, names in os.walk(folder):
        for n in names:
            full = os.path.join(base, n)
            found[os.path.relpath(full, folder)] = full
    return found


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def count_line(stdout):
    """The batch line of a single run: its five counts and chain count."""
    numbers = [line.split()[-1].decode() for line in stdout.splitlines()[1:]]
    return "HB %s  chains %s" % (" ".join(numbers[:5]), numbers[5])


class BatchRuns(TempDirTest):
    def inputs(self):
        """Every complex, the largest first so that smaller ones finish before
        it; the mmCIF entry under a name of its own (its stem is taken)."""
        names = [os.path.join(COMPLEXES, n) for n in complexes() if n.endswith(".pdb")]
        names.sort(key=lambda n: os.path.getsize(n), reverse=True)
        shutil.copy(os.path.join(COMPLEXES, "5UGO.cif"), self.path("5UGO-mmcif.cif"))
        names.insert(len(names) // 2, self.path("5UGO-mmcif.cif"))
        return names

    def single_runs(self, flags, names, out):
        """Single runs of every input into `out`: their count lines."""
        lines = []
        for name in names:
            r = run(BINARY, flags + ["--tsv", "--json", "--out-dir", out, name], self.tmp)
            self.assertEqual(r.status, 0, r.stderr)
            lines.append("%s  %s" % (name, count_line(r.stdout)))
        return lines

    def check_summary(self, out, names, statuses, columns=SUMMARY_COLUMNS):
        """The summary: a row per input in order; a row of a structure that
        ran (ok, or empty when it read nothing) agrees with the structure's
        JSON document."""
        rows = read_tsv(self, os.path.join(out, "varnelix-summary.tsv"), columns)
        self.assertEqual([r["file"] for r in rows], names)
        self.assertEqual([r["status"] for r in rows], statuses)
        counted = columns[1:columns.index("seconds")]
        for row in rows:
            if row["status"] not in ("ok", "empty"):
                self.assertEqual([row[c] for c in counted], [""] * len(counted))
                self.assertEqual(row["seconds"] == "", row["status"] in ("not run", "skipped"))
                self.assertEqual(row["error"] == "", row["status"] == "not run")
                continue
            self.assertEqual(row["error"], "")
            self.assertGreaterEqual(float(row["seconds"]), 0.0)
            doc = read_json(os.path.join(out, os.path.basename(row["file"]).split(".")[0] + "_HB.json"))
            s = doc["structure"]
            self.assertEqual(row["format"], doc["run"]["format"])
            self.assertEqual(int(row["atoms"]), s["protein_atoms"] + s["nucleic_atoms"])
            self.assertEqual(int(row["chains"]), len(s["chains"]))
            self.assertEqual(int(row["models"]), len(s["models"]))
            self.assertEqual([int(row[c]) for c in doc["counts"]], [doc["counts"][c] for c in doc["counts"]])
            if "bonds" in columns:
                self.assertEqual(int(row["bonds"]), len(doc["bonds"]))  # as Python's summary["bonds"]
                self.assertEqual(int(row["network_bonds"]), sum(b["network"] == "yes" for b in doc["bonds"]))
            self.assertEqual(int(row["hydrogens_skipped"]), s["hydrogens_skipped"])
            self.assertEqual(row["status"] == "empty", s["protein_atoms"] + s["nucleic_atoms"] == 0)
        return rows

    def test_outputs_equal_single_runs_in_input_order(self):
        names = self.inputs()
        # The second with the interface map: a batch writes each structure's SVG as a single run does.
        for flags in ([], ["-PP", "1", "--svg"]):
            with self.subTest(flags=flags):
                tag = "pp" if flags else "default"
                single, batch = self.path("single-" + tag), self.path(tag, "made", "by-batch")  # missing
                expected_stdout = self.single_runs(flags, names, single)
                r = run(BINARY, flags + ["--tsv", "--json", "--jobs", "2", "--out-dir", batch, "--batch"] + names,
                        self.tmp)
                self.assertEqual(r.status, 0, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines(), expected_stdout)

                made, want = files_under(batch), files_under(single)
                self.assertEqual(set(made), set(want) | COMBINED)
                for rel, path in want.items():
                    got, expected = read_bytes(made[rel]), read_bytes(path)
                    if rel.endswith("_HB.out"):
                        got, expected = mask_report_date(got), mask_report_date(expected)
                    self.assertEqual(got, expected, rel)

                self.check_summary(batch, names, ["ok"] * len(names))
                # The combined tables: each structure's rows behind its name, in input order.
                for combined, own_table, columns in (("varnelix-records.tsv", "_HB.tsv", COLUMNS),
                                                     ("varnelix-bonds.tsv", "_HB_bonds.tsv", BOND_COLUMNS),
                                                     ("varnelix-residues.tsv", "_HB_residues.tsv", RESIDUE_COLUMNS),
                                                     ("varnelix-flips.tsv", "_HB_flips.tsv", FLIP_COLUMNS),
                                                     ("varnelix-pairs.tsv", "_HB_pairs.tsv", PAIR_COLUMNS)):
                    got = read_tsv(self, os.path.join(batch, combined), ["structure"] + columns)
                    expected = []
                    for name in names:
                        own = read_tsv(self, os.path.join(single, os.path.basename(name).split(".")[0] + own_table),
                                       columns)
                        expected += [dict(row, structure=name) for row in own]
                    self.assertEqual(got, expected, combined)

    def test_the_water_table_of_a_batch_holds_the_single_runs_rows(self):
        # Under --compat 1.1 without direct_bond, in its header as in its rows.
        names = [os.path.join(COMPLEXES, "3CRO.pdb"),
                 os.path.join(ROOT, "tests", "data", "e2e", "water-bridge-geometry", "bridges.pdb")]
        for flags, columns in ((["--water"], WATER_COLUMNS), (["--water", "--compat", "1.1"], WATER_COLUMNS[:-1])):
            with self.subTest(flags=flags):
                tag = "compat" if len(flags) > 1 else "default"
                single, batch = self.path("single-" + tag), self.path(tag)
                self.single_runs(flags, names, single)
                r = run(BINARY, flags + ["--tsv", "--out-dir", batch, "--batch"] + names, self.tmp)
                self.assertEqual(r.status, 0, r.stderr)
                expected = []
                for name in names:
                    own = os.path.join(single, os.path.basename(name).split(".")[0] + "_HB_water.tsv")
                    expected += [dict(row, structure=name) for row in read_tsv(self, own, columns)]
                self.assertTrue(expected)
                self.assertEqual(read_tsv(self, os.path.join(batch, "varnelix-water.tsv"), ["structure"] + columns),
                                 expected)

    def test_a_structure_that_fails_at_any_output_leaves_none_of_them(self):
        # The table's name is taken by a folder: the structure fails, and its
        # report and coordinate file, which could be written, are not.
        shutil.copy(os.path.join(COMPLEXES, "3CRO.pdb"), self.path("taken.pdb"))
        os.makedirs(self.path("out", "taken_HB.tsv"))
        r = run(BINARY, ["--tsv", "--out-dir", "out", "--batch", "taken.pdb", os.path.join(COMPLEXES, "1ZME.pdb")],
                self.tmp)
        self.assertEqual(r.status, 1, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines()[0],
                         "taken.pdb  failed: cannot create 'out/taken_HB.tsv': Is a directory")
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         sorted(["1ZME_HB.out", "1ZME_HB.pdb", "1ZME_HB.tsv", "1ZME_HB_bonds.tsv",
                                 "1ZME_HB_residues.tsv", "1ZME_HB_flips.tsv", "1ZME_HB_pairs.tsv", "1ZME_HB_clashes.tsv",
                                 "taken_HB.tsv"] + list(COMBINED)))

    def test_a_folder_gives_its_structure_files_by_name(self):
        # Every file of the folder is run or named as not read; what varnelix
        # wrote there before (outputs beside their inputs, a batch's tables),
        # hidden files and subfolders are passed over.
        folder = self.path("downloads")
        os.makedirs(os.path.join(folder, "deeper"))
        with open(os.path.join(COMPLEXES, "1AZP.pdb"), "rb") as f:
            structure = f.read()
        for name in ("b.pdb", "a.cif", "c.ENT", "d.pdb.gz", "notes.txt", "e.bcif", "deeper/e.pdb", ".hidden",
                     "b_HB.pdb", "b_HB.out", "varnelix-summary.tsv", "varnelix-bonds.tsv", "f_HB.pdb"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(structure if name in ("b.pdb", "f_HB.pdb") else b"")
        read = [os.path.join("downloads", n) for n in ("a.cif", "b.pdb", "c.ENT", "d.pdb.gz", "f_HB.pdb")]
        not_read = {os.path.join("downloads", "e.bcif"): "BinaryCIF is not read; give varnelix the mmCIF (.cif) file "
                                                          "of the entry",
                    os.path.join("downloads", "notes.txt"): "not a structure file by its name (.pdb, .ent, .cif or "
                                                            ".mmcif, each also .gz)"}
        listed = sorted(read + list(not_read))
        for flags, columns in (([], SUMMARY_COLUMNS), (["--compat", "1.2"], SUMMARY_COLUMNS_12)):
            with self.subTest(flags=flags):
                r = run(BINARY, flags + ["--json", "--out-dir", "out", "--batch", "downloads"], self.tmp)
                # Nothing read is no failure: the run ends in order, as a single run does.
                self.assertEqual(r.status, 0, r.stderr)
                names = [line.split("  ")[0] for line in r.stdout.decode().splitlines()]
                self.assertEqual(names, read)
                notes = [line for line in r.stderr.decode().splitlines() if ": not read: " in line]
                self.assertEqual(notes, ["varnelix: note: %s: not read: %s" % (n, why)
                                         for n, why in sorted(not_read.items())])
                rows = self.check_summary(self.path("out"), listed,
                                          ["skipped" if n in not_read else "ok" if n.endswith(("b.pdb", "f_HB.pdb"))
                                           else "empty" for n in listed], columns)
                self.assertEqual([row["error"] for row in rows if row["status"] == "skipped"],
                                 [why for _, why in sorted(not_read.items())])

    def test_failures_in_the_middle_stop_nothing_else(self):
        shutil.copy(BAD_NUMBER, self.path("letter.pdb"))
        names = [os.path.join(COMPLEXES, "3CRO.pdb"), "missing.pdb", "letter.pdb",
                 os.path.join(COMPLEXES, "1ZME.pdb")]
        r = run(BINARY, ["--tsv", "--json", "--jobs", "2", "--out-dir", "out", "--batch"] + names, self.tmp)
        self.assertEqual(r.status, 1, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 4)
        self.assertTrue(lines[0].startswith(names[0] + "  HB 22 1 22 1 5  chains 2"), lines[0])
        self.assertEqual(lines[1], "missing.pdb  failed: cannot open 'missing.pdb': No such file or directory")
        self.assertEqual(lines[2], "letter.pdb  failed: letter.pdb, line 3, columns 39-46: ' -O0.564' is not a number")
        self.assertTrue(lines[3].startswith(names[3] + "  HB "), lines[3])
        rows = self.check_summary(self.path("out"), names, ["ok", "failed", "failed", "ok"])
        self.assertEqual([row["error"] for row in rows[1:3]], [lines[1].split("failed: ")[1],
                                                               lines[2].split("failed: ")[1]])
        # Whole outputs for the others, nothing at all for the failures.
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         sorted(["%s_HB%s" % (stem, ext) for stem in ("3CRO", "1ZME")
                                 for ext in (".out", ".pdb", ".tsv", ".json", "_bonds.tsv", "_residues.tsv",
                                             "_flips.tsv", "_pairs.tsv", "_clashes.tsv")]
                                + list(COMBINED)))
        structures = [b["structure"] for b in read_tsv(self, self.path("out", "varnelix-bonds.tsv"),
                                                        ["structure"] + BOND_COLUMNS)]
        self.assertEqual(sorted(set(structures)), sorted([names[0], names[3]]))

    def test_two_inputs_with_one_output_name_are_refused_before_anything_runs(self):
        os.mkdir(self.path("a"))
        os.mkdir(self.path("b"))
        for d in ("a", "b"):
            shutil.copy(os.path.join(COMPLEXES, "3CRO.pdb"), self.path(d, "3CRO.pdb"))
        cro = os.path.join(COMPLEXES, "3CRO.pdb")
        cases = [
            # (inputs, output folder or None for beside the inputs)
            ([os.path.join(COMPLEXES, "5UGO.pdb"), cro, os.path.join(COMPLEXES, "5UGO.cif")], "out"),
            ([cro, cro], "out"),
            (["a/3CRO.pdb", "b/3CRO.pdb"], "out"),
            (["a/3CRO.pdb", "b/../a/3CRO.pdb"], None),
            (["a/3CRO.pdb", "a/3CRO.pdb.gz"], None),
        ]
        for names, out in cases:
            with self.subTest(names=names, out=out):
                before = files_under(self.tmp)
                args = (["--out-dir", out] if out else []) + ["--tsv", "--jobs", "2", "--batch"] + names
                r = run(BINARY, args, self.tmp)
                self.assertEqual(r.status, 2, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertIn(b"would both write", r.stderr)
                self.assertEqual(files_under(self.tmp), before)
                self.assertFalse(os.path.exists(self.path("out")))

    def test_names_from_a_list_or_standard_input(self):
        names = [os.path.join(COMPLEXES, n) for n in ("3CRO.pdb", "1A74.pdb", "1ZME.pdb")]
        expected = self.single_runs([], names, self.path("single"))
        with open(self.path("list.txt"), "w") as f:
            f.write("%s\r\n\n%s\n" % (names[0], names[1]))  # CRLF and blank lines pass
        cases = [
            (["--from", "-"], ("\n".join(names) + "\n").encode(), names),
            (["--from", "list.txt", names[2]], None, [names[2], names[0], names[1]]),  # named ones first
            (["--batch", names[2], "--from", "-"], "\n\n{}\r\n{}".format(names[0], names[1]).encode(),
             [names[2], names[0], names[1]]),
        ]
        for k, (args, stdin, order) in enumerate(cases):
            with self.subTest(args=args):
                out = self.path("out%d" % k)
                r = run(BINARY, args + ["--out-dir", out], self.tmp, stdin=stdin)
                self.assertEqual(r.status, 0, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines(), [expected[names.index(n)] for n in order])
                self.assertEqual(len([f for f in os.listdir(out) if f.endswith("_HB.out")]), 3)

    def test_progress_only_on_a_terminal(self):
        # A complex that gives no note (no flip candidate; under version
        # 1.2, which names no clash), twice.
        shutil.copy(os.path.join(COMPLEXES, "1EA4.pdb"), self.path("again.pdb"))
        names = [os.path.join(COMPLEXES, "1EA4.pdb"), "again.pdb"]
        args = ["--compat", "1.2", "--jobs", "1", "--out-dir", "out", "--batch"] + names
        # On a pipe, standard error stays clean.
        piped = run(BINARY, args, self.tmp)
        self.assertEqual((piped.status, piped.stderr), (0, b""))
        # On a terminal: a progress line, rewritten in place and cleared at the end.
        master, slave = pty.openpty()
        try:
            p = subprocess.Popen([BINARY] + args, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=slave)
            os.close(slave)
            slave = -1
            seen = b""
            deadline = time.monotonic() + RUN_TIMEOUT
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 1.0)
                if ready:
                    try:
                        chunk = os.read(master, 4096)
                    except OSError:  # the terminal closed with the program
                        break
                    if not chunk:
                        break
                    seen += chunk
                elif p.poll() is not None:
                    break
            stdout, _ = p.communicate(timeout=RUN_TIMEOUT)
        finally:
            os.close(master)
            if slave >= 0:
                os.close(slave)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(len(stdout.splitlines()), 2)
        self.assertRegex(seen, rb"\r2/2 done, 0 failed, [0-9.]+/s, [0-9]+ s left \r\x1b\[K$")


def open_pipe_writer(path, p):
    """A blocking descriptor writing into the named pipe once process p has it
    open for reading (until then a writer that does not wait is refused); -1
    if p ends first."""
    deadline = time.monotonic() + RUN_TIMEOUT
    while True:
        try:
            writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO or time.monotonic() > deadline:
                raise
            if p.poll() is not None:
                return -1
            select.select([], [], [], 0.01)
            continue
        os.set_blocking(writer, True)
        return writer


class BatchInterrupt(TempDirTest):
    COPIES = 30

    def start(self, ignore_interrupt):
        """A batch of many copies of the largest complex, one at a time; returns
        once the first structure is done and its line printed. The second is a
        named pipe, so the batch waits in it, however fast the machine, until
        the caller has sent its signal and called release()."""
        source = os.path.join(COMPLEXES, "1Z9C.pdb")
        names = []
        for k in range(self.COPIES):
            names.append("c%02d.pdb" % k)
            if os.path.lexists(self.path(names[-1])):
                os.unlink(self.path(names[-1]))
            if k == 1:
                os.mkfifo(self.path(names[-1]))
            else:
                shutil.copy(source, self.path(names[-1]))
        disposition = signal.SIG_IGN if ignore_interrupt else signal.SIG_DFL
        # Unbuffered, so that the first line is read alone and communicate() gets the rest.
        p = subprocess.Popen([BINARY, "--tsv", "--jobs", "1", "--out-dir", "out", "--batch"] + names, cwd=self.tmp,
                             bufsize=0, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, disposition))
        self.addCleanup(lambda: p.poll() is None and p.kill())
        first = p.stdout.readline()
        self.assertTrue(first.startswith(b"c00.pdb  HB "), first)
        return p, names, first

    def release(self, p, names):
        """Feeds the structure the batch waits for, unless the batch stopped
        before it opened it."""
        writer = open_pipe_writer(self.path(names[1]), p)
        if writer >= 0:
            with os.fdopen(writer, "wb") as w:
                w.write(read_bytes(os.path.join(COMPLEXES, "1Z9C.pdb")))

    def reference(self):
        """The outputs of one single run of the complex, for whole-file checks."""
        shutil.copy(os.path.join(COMPLEXES, "1Z9C.pdb"), self.path("ref.pdb"))
        r = run(BINARY, ["--tsv", "--out-dir", "ref", "ref.pdb"], self.tmp)
        self.assertEqual(r.status, 0)
        out = read_bytes(self.path("ref", "ref_HB.out")).split(b"\n", 3)[3]  # after the name and date lines
        return {".out": out, ".pdb": read_bytes(self.path("ref", "ref_HB.pdb")),
                ".tsv": read_bytes(self.path("ref", "ref_HB.tsv"))}

    def test_ctrl_c_finishes_the_structures_in_progress_and_leaves_only_whole_files(self):
        reference = self.reference()
        p, names, first = self.start(ignore_interrupt=False)
        p.send_signal(signal.SIGINT)
        self.release(p, names)
        rest, stderr = p.communicate(timeout=RUN_TIMEOUT)
        self.assertNotIn(b"Sanitizer", stderr)
        self.assertEqual(p.returncode, 130, stderr)
        done = (first + rest).decode().splitlines()
        self.assertLess(len(done), len(names), "stopped before the end")
        # Besides the notes of the histidines, flip candidates, clashes and
        # network bonds of each structure run.
        notes = (": flip candidates: ", ": histidines: ", " clashes (atoms too close to be bonded): ",
                 " in the hydrogen network, of ")
        self.assertEqual([line for line in stderr.decode().splitlines() if not any(n in line for n in notes)],
                         ["varnelix: interrupted: %d of %d structures were not run"
                          % (len(names) - len(done), len(names))])
        self.assertEqual([line.split()[0] for line in done], names[:len(done)])

        made = os.listdir(self.path("out"))
        self.assertEqual([f for f in made if ".part-" in f], [])
        stems = [n.split(".")[0] for n in names[:len(done)]]
        self.assertEqual(sorted(made), sorted(["%s_HB%s" % (s, ext) for s in stems
                                               for ext in list(reference) + ["_bonds.tsv", "_residues.tsv",
                                                                              "_flips.tsv", "_pairs.tsv",
                                                                              "_clashes.tsv"]] +
                                              list(COMBINED)))
        for stem in stems:
            for ext, whole in reference.items():
                data = read_bytes(self.path("out", stem + "_HB" + ext))
                self.assertEqual(data.split(b"\n", 3)[3] if ext == ".out" else data, whole, stem + ext)
        summary = read_tsv(self, self.path("out", "varnelix-summary.tsv"), SUMMARY_COLUMNS)
        self.assertEqual([r["status"] for r in summary], ["ok"] * len(done) + ["not run"] * (len(names) - len(done)))

    def test_sigterm_and_sighup_stop_it_as_ctrl_c_does(self):
        for sig, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig):
                p, names, first = self.start(ignore_interrupt=False)
                p.send_signal(sig)
                self.release(p, names)
                rest, stderr = p.communicate(timeout=RUN_TIMEOUT)
                self.assertEqual(p.returncode, status, stderr)
                done = (first + rest).decode().splitlines()
                self.assertLess(len(done), len(names))
                self.assertEqual([f for f in os.listdir(self.path("out")) if ".part-" in f], [])
                summary = read_tsv(self, self.path("out", "varnelix-summary.tsv"), SUMMARY_COLUMNS)
                self.assertEqual([r["status"] for r in summary],
                                 ["ok"] * len(done) + ["not run"] * (len(names) - len(done)))
                shutil.rmtree(self.path("out"))

    def test_a_reader_that_goes_away_stops_it_with_141(self):
        # As `varnelix --batch ... | head -1`: the second line finds the pipe
        # closed; no structure starts after it, the summary lists them all.
        source = os.path.join(COMPLEXES, "1Z9C.pdb")
        names = []
        for k in range(self.COPIES):
            names.append("c%02d.pdb" % k)
            shutil.copy(source, self.path(names[-1]))
        p = subprocess.Popen(["/bin/sh", "-c", '"$0" --jobs 1 --out-dir out --batch "$@" | head -1', BINARY] + names,
                             cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = p.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(out.decode().splitlines()[0].split()[0], "c00.pdb")
        # The shell reports the status of head; run the pipeline again for varnelix's own.
        p = subprocess.Popen(["/bin/bash", "-c", '"$0" --jobs 1 --out-dir out2 --batch "$@" | head -1; '
                              'exit ${PIPESTATUS[0]}', BINARY] + names,
                             cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = p.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(p.returncode, 141, err)
        self.assertNotIn(b"Sanitizer", err)
        for folder in ("out", "out2"):
            made = os.listdir(self.path(folder))
            self.assertEqual([f for f in made if ".part-" in f], [])
            summary = read_tsv(self, self.path(folder, "varnelix-summary.tsv"), SUMMARY_COLUMNS)
            self.assertEqual([r["file"] for r in summary], names)
            self.assertIn("not run", [r["status"] for r in summary])

    def test_ctrl_c_ignored_by_the_caller_stays_ignored(self):
        p, names, first = self.start(ignore_interrupt=True)
        p.send_signal(signal.SIGINT)
        self.release(p, names)
        rest, stderr = p.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(p.returncode, 0, stderr)
        self.assertEqual(len((first + rest).splitlines()), len(names))


class SingleRunStop(TempDirTest):
    def test_a_stop_signal_leaves_the_earlier_outputs(self):
        # The input is a named pipe: the run waits for it, the signal comes,
        # the structure is read all the same, and the run stops before its
        # files are put in place.
        for sig, status in ((signal.SIGTERM, 143), (signal.SIGINT, 130), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig):
                os.mkfifo(self.path("pipe.pdb"))
                for ext in (".out", ".pdb"):
                    with open(self.path("pipe_HB" + ext), "w") as f:
                        f.write("an earlier output\n")
                p = subprocess.Popen([BINARY, "--tsv", "pipe.pdb"], cwd=self.tmp, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(lambda: p.poll() is None and p.kill())
                # The signal comes once the run has the pipe open for reading
                # (its handlers are set before it opens its input): until then
                # a writer that does not wait is refused.
                writer = open_pipe_writer(self.path("pipe.pdb"), p)
                self.assertGreaterEqual(writer, 0, "the run ended before it opened its input")
                p.send_signal(sig)
                with os.fdopen(writer, "wb") as w:
                    w.write(read_bytes(os.path.join(COMPLEXES, "3CRO.pdb")))
                out, err = p.communicate(timeout=RUN_TIMEOUT)
                self.assertEqual(p.returncode, status, err)
                self.assertTrue(err.decode().startswith("varnelix: pipe.pdb: stopped by SIG"), err)
                self.assertEqual(sorted(os.listdir(self.tmp)), ["pipe.pdb", "pipe_HB.out", "pipe_HB.pdb"])
                for ext in (".out", ".pdb"):
                    self.assertEqual(read_bytes(self.path("pipe_HB" + ext)), b"an earlier output\n")
                os.unlink(self.path("pipe.pdb"))


if __name__ == "__main__":
    from tables_support import binary_from_argv
    BINARY = binary_from_argv()
    unittest.main(argv=sys.argv)
