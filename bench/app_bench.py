#!/usr/bin/python3
"""The browser app's time against the command line's, and its size.

    app_bench.py VARNELIX APP_DIR COMPLEXES RUNS

On the largest complex of COMPLEXES, on a nucleosome-size one built from
8 copies of 3CRO (tests/tools/long_duplex.py: 160 base pairs) and on 60
copies (where the fixed costs of a run count less), with
--water --tsv --json --svg: the median of RUNS runs of the command line (the
process, from its start to its exit, outputs written to disk), and of the
app served on 127.0.0.1 in headless Chromium, in a page just loaded, the
file chosen once the page says it is ready (its module compiled and warmed
up, as while a user picks a file): the time of the program's main in the
worker, and the page's own time from the file chosen to every link offered
(the file read, handed to the worker, the run, its outputs read back, the
zip, the links); then run again in the same page. Prints how long the page
took to be ready and how much of that the warm-up took, and the gzip size
of the module and its script. Prints a line saying why, and nothing else,
without the app or the browser.
"""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "browser"))
sys.dont_write_bytecode = True
from check_report import browser_missing, start_browser  # noqa: E402
from check_app import start_server  # noqa: E402

OPTIONS = ["--water", "--tsv", "--json", "--svg"]


def native_seconds(varnelix, path, runs):
    times = []
    for _ in range(runs):
        work = tempfile.mkdtemp(prefix="varnelix-bench-")
        try:
            shutil.copy(path, work)
            started = time.perf_counter()
            subprocess.run([varnelix] + OPTIONS + [os.path.basename(path)], cwd=work, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - started)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return statistics.median(times)


def app_seconds(driver, origin, path, runs):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    module, whole, ready = [], [], []
    for _ in range(runs):
        driver.get(origin + "index.html")
        # As a user would, the file is chosen once the page says it is ready
        # (its module compiled and warmed up).
        WebDriverWait(driver, 120, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.module") in ("ready", "failed"))
        ready.append([float(v) for v in driver.execute_script(
            "return [document.body.dataset.readySeconds, document.body.dataset.warmUpSeconds]")])
        driver.execute_script("""
            for (const box of document.querySelectorAll("input.switch")) box.checked = arguments[0].includes(box.value);
            document.getElementById("options").value = "";""", OPTIONS)
        driver.find_element(By.ID, "structure-files").send_keys(path)
        WebDriverWait(driver, 1200, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.state") in ("done", "failed"))
        state, seconds, elapsed = driver.execute_script(
            "return [document.body.dataset.state, document.body.dataset.seconds, document.body.dataset.elapsed]")
        if state != "done":
            raise SystemExit("app_bench: the app failed on %s" % path)
        module.append(float(seconds))
        whole.append(float(elapsed))
    # The same page again ("Run again"): the module compiled, its code as
    # the browser optimised it in the runs before.
    warm = []
    for _ in range(runs):
        driver.execute_script('document.body.dataset.state = "again"; document.getElementById("run").click()')
        WebDriverWait(driver, 1200, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.state") in ("done", "failed"))
        warm.append(float(driver.execute_script("return document.body.dataset.seconds")))
    ready_at = (statistics.median(r[0] for r in ready), statistics.median(r[1] for r in ready))
    return ready_at, statistics.median(module), statistics.median(whole), statistics.median(warm)


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9, mtime=0))


def main():
    varnelix, app_dir, complexes = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = int(sys.argv[4])
    missing = browser_missing()
    if missing or not os.path.isfile(os.path.join(app_dir, "varnelix.wasm")):
        print("app: not measured (%s is missing)" % (missing or os.path.join(app_dir, "varnelix.wasm")))
        return 0
    sizes = {name: (os.path.getsize(os.path.join(app_dir, name)), gzip_size(os.path.join(app_dir, name)))
             for name in ("varnelix.wasm", "varnelix.js")}
    print("app: module %s" % ", ".join("%s %.2f MB (%.2f MB gzip)" % (n, a / 1e6, b / 1e6) for n, (a, b) in sizes.items()),
          flush=True)
    pdbs = [f for f in os.listdir(complexes) if f.endswith(".pdb")]
    largest = max(pdbs, key=lambda f: os.path.getsize(os.path.join(complexes, f)))
    work = tempfile.mkdtemp(prefix="varnelix-app-bench-")
    server = None
    driver = None
    try:
        built = {}
        for copies in (8, 60):
            built[copies] = os.path.join(work, "copies-%d.pdb" % copies)
            with open(built[copies], "w") as out:
                subprocess.run([sys.executable, os.path.join(ROOT, "tests", "tools", "long_duplex.py"),
                                os.path.join(complexes, "3CRO.pdb"), str(copies)], stdout=out, check=True)
        inputs = ((largest, os.path.join(complexes, largest)),
                  ("8 copies of 3CRO (nucleosome size)", built[8]),
                  ("60 copies of 3CRO (111,000 atoms)", built[60]))
        # The command line first, with no browser starting beside it.
        natives = [native_seconds(varnelix, path, runs) for _, path in inputs]
        server, origin = start_server(os.path.abspath(app_dir))
        profile = os.path.join(work, "profile")
        os.mkdir(profile)
        driver = start_browser(profile, local_host="127.0.0.1")
        for (label, path), native in zip(inputs, natives):
            ready, module, whole, warm = app_seconds(driver, origin, path, runs)
            print("app: %s %s: command line %.3f s; app, fresh page (ready %.2f s after loading, %.2f s of it "
                  "the warm-up): %.3f s in the "
                  "module (%.1fx), %.3f s from the file chosen to the links (%.1fx); run again in the page "
                  "%.3f s in the module (%.1fx)"
                  % (label, " ".join(OPTIONS), native, ready[0], ready[1], module, module / native, whole, whole / native,
                     warm, warm / native), flush=True)
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
