#!/usr/bin/python3
"""Runs the browser app (build-wasm/app) in headless Chromium and holds what
it offers to the command line's outputs.

    check_app.py VARNELIX APP_DIR CASE... [--timeout S]

Each CASE (see CASES) gives the page one or more files of tests/data (some
gzipped here), chosen in its file field or dropped onto it (DROPPED), and
options through its switches and its #options field. The
page is served on 127.0.0.1 by scripts/serve-app. For a run that must
succeed, every file the page offers as a download, and the zip of them all,
must be byte for byte the file the native program (VARNELIX) writes in a
folder holding the same inputs under the same names, with the same
arguments: only the report's first three lines (file, user and computer,
date) and a batch summary's seconds column (elapsed time) are masked. For
a large file (LARGE_CASES), the page must have shown the bytes read as they
were read. A bad file must end the run 'failed' with a message naming it
and no output. No request may leave the page's origin.
With --offline the page is loaded once and the server stopped before the
cases run in it: once loaded, the app needs no host.

Skipped (77) where Chromium, chromedriver or Selenium is missing, or the app
is not built (no emscripten: see docs/browser.md).
"""
import argparse
import base64
import gzip
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
from check_report import Failure, bounded_session, browser_missing, require, start_browser  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
COMPLEXES = os.path.join(ROOT, "tests", "data", "complexes")
SKIPPED = 77
SWITCHES = ["--html", "--tsv", "--json", "--svg", "--pymol", "--water", "--modified", "--all-donors", "-PP"]


def gzipped(name):
    """A gzip file of a complex, made the same way every time."""
    def make(folder):
        with open(os.path.join(COMPLEXES, name), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name + ".gz"), "wb") as f:
            f.write(gzip.compress(data, mtime=0))
        return name + ".gz"
    return make


def gzip_members(name):
    """A complex as two gzip members one after the other, zero padding after
    them, as gzip and the program read it."""
    def make(folder):
        with open(os.path.join(COMPLEXES, name), "rb") as f:
            data = f.read()
        half = len(data) // 2
        with open(os.path.join(folder, name + ".gz"), "wb") as f:
            f.write(gzip.compress(data[:half], mtime=0) + gzip.compress(data[half:], mtime=0) + bytes(512))
        return name + ".gz"
    return make


def copied(name, as_name=None):
    def make(folder):
        shutil.copy(os.path.join(COMPLEXES, name), os.path.join(folder, as_name or name))
        return as_name or name
    return make


def copies(name, count):
    """A large file: COUNT copies of a complex one after another, as the
    benchmark builds them (tests/tools/long_duplex.py)."""
    def make(folder):
        made = "%s-%d-copies.pdb" % (name.split(".")[0], count)
        with open(os.path.join(folder, made), "wb") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "tests", "tools", "long_duplex.py"),
                            os.path.join(COMPLEXES, name), str(count)], stdout=out, check=True)
        return made
    return make


# A name that is an option and markup that runs script, were it either.
HOSTILE_NAME = "-PP <img src=x onerror=\"window.__pwned=1\">.pdb"


def written(name, data):
    def make(folder):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data(folder) if callable(data) else data)
        return name
    return make


def truncated_gzip(folder):
    with open(os.path.join(COMPLEXES, "3CRO.pdb"), "rb") as f:
        return gzip.compress(f.read(), mtime=0)[:4000]


def bad_coordinate(folder):
    with open(os.path.join(COMPLEXES, "3CRO.pdb"), "rb") as f:
        lines = f.read().split(b"\n")
    at = next(k for k, line in enumerate(lines) if line.startswith(b"ATOM"))
    lines[at] = lines[at][:31] + b"-2O.948" + lines[at][38:]  # a letter O in a coordinate
    return b"\n".join(lines)


# name: (inputs, switches ticked, text typed into #options, must succeed)
def noise(folder):
    """50 kB of bytes that hold no structure, the same each run."""
    return bytes((k * 7919 + (k >> 8) * 104729) % 251 for k in range(50000))


# A run that succeeds but reads nothing: the page says "empty".
EMPTY = "empty"


CASES = {
    "pdb": ([copied("3CRO.pdb")], ["--water", "--html"], "--tsv --json --svg --pymol -HB 3.2", True),
    "mmcif": ([copied("5UGO.cif")], ["--tsv", "--json", "--svg", "--pymol", "--html", "--water"], "", True),
    "gzip": ([gzipped("1A74.pdb")], ["--tsv", "--json"], "-PP --flips apply", True),
    "gzip-members": ([gzip_members("3CRO.pdb")], ["--tsv", "--json"], "", True),
    "hostile-name": ([copied("3CRO.pdb", HOSTILE_NAME)], ["--html", "--json", "--tsv", "--svg"], "", True),
    "large": ([copies("3CRO.pdb", 20)], ["--tsv", "--json"], "--water", True),
    "batch": ([copied("3CRO.pdb"), gzipped("1A74.pdb"), copied("5UGO.cif")], ["--tsv", "--json", "--svg", "--html"],
              "--water", True),
    "bad-coordinate": ([written("broken.pdb", bad_coordinate)], ["--tsv", "--html"], "", False),
    # Nothing read: the outputs, and the run said to be empty, not done.
    "nothing-read": ([written("noise.pdb", noise)], ["--tsv", "--json"], "", EMPTY),
    "batch-nothing-read": ([copied("1AZP.pdb"), written("noise.pdb", noise), written("empty.cif", lambda f: b"")],
                           ["--tsv"], "", True),
    "bad-gzip": ([written("truncated.pdb.gz", truncated_gzip)], ["--tsv"], "", False),
}


# Cases whose files are dropped onto the page.
DROPPED = {"mmcif", "batch"}
# Cases whose reading must be shown as it goes.
LARGE_CASES = {"large"}


def masked(name, data):
    """The bytes the environment does not set: the report's first three
    lines (file, user and computer, date) and a batch summary's seconds (each
    structure's elapsed time). The JSON holds none of them (its run fields
    name the file as given, which the page gives as the command line does):
    it is compared byte for byte, as is every other output."""
    if name.endswith("_HB.out"):
        return b"\n".join(data.split(b"\n")[3:])
    if name.endswith("summary.tsv"):
        rows = [line.split(b"\t") for line in data.split(b"\n")]
        column = rows[0].index(b"seconds")
        for row in rows[1:]:
            if len(row) > column:
                row[column] = b""
        return b"\n".join(b"\t".join(row) for row in rows)
    return data


def native_outputs(varnelix, folder, names, args):
    """What the command line writes, by name, and its exit status."""
    before = set(os.listdir(folder))
    # As the page gives them: a name that starts with '-' is no option.
    names = [("./" if n.startswith("-") else "") + n for n in names]
    status = subprocess.call([varnelix] + args + names, cwd=folder, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    outputs = {}
    for dirpath, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(dirpath, f)
            relative = os.path.relpath(path, folder)
            if relative in before:
                continue
            with open(path, "rb") as handle:
                outputs[relative] = handle.read()
    return status, outputs


def start_server(app_dir):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "serve-app"), "--port", "0",
                               "--folder", app_dir, "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    if not line.startswith("serving "):
        server.kill()
        raise Failure("serve-app did not start: %s %s" % (line, server.stderr.read()))
    return server, line.split()[1]


def offered(driver):
    """Every download link of the page: (path shown, download name, bytes)."""
    found = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const read = async a => {
          const blob = await (await fetch(a.href)).blob();
          const url = await new Promise(resolve => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result);
            reader.readAsDataURL(blob);
          });
          return [a.dataset.path || "", a.getAttribute("download"), url.slice(url.indexOf(",") + 1)];
        };
        Promise.all(Array.from(document.querySelectorAll("#outputs a[download], a#zip[href^='blob:']"))
                    .map(read)).then(done, error => done(String(error)));""")
    require(isinstance(found, list), "reading the links: %s" % found)
    return [(path, download, base64.b64decode(data)) for path, download, data in found]


def requests_elsewhere(driver, origin):
    """Requests of the page and its worker to anything but its own origin,
    and whether the worker's request for the module was seen (that the log
    covers the worker)."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            url = message["params"]["request"]["url"]
            document = message["params"].get("documentURL", "")
            ours = url.startswith(origin) or url.startswith("blob:" + origin) or url.startswith("data:")
            from_page = document.startswith(origin) or document.startswith("blob:" + origin)
            # The browser's own pages (its first tab) aside, and anything
            # that would go to a network whoever asked.
            networked = url.split(":", 1)[0].lower() in ("http", "https", "ws", "wss", "ftp")
            if not ours and (from_page or networked):
                urls.append(url)
    resources = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
    urls += [url for url in resources if not url.startswith(origin)]
    worker = driver.execute_script("return window.varnelixWorkerRequests || []")
    urls += [url for url in worker if not url.startswith(origin)]
    module_seen = origin + "varnelix.wasm" in worker
    return urls, module_seen


def check_progress(driver, name, size):
    """The worker's reports of the bytes read, as the page kept them: several
    while the file was read, rising to its whole size, and the page's
    progress bar at its end."""
    events, value, maximum = driver.execute_script(
        "const bar = document.getElementById('reading');"
        "return [window.varnelixReading || [], bar.value, bar.max];")
    require(len(events) >= 3, "%s: %d progress reports while reading" % (name, len(events)))
    read = [event[0] for event in events]
    require(all(event[1] == size for event in events), "%s: the reports give totals %s, the file has %d bytes"
            % (name, sorted({event[1] for event in events}), size))
    require(all(a < b for a, b in zip(read, read[1:])) and 0 < read[0] < size and read[-1] == size,
            "%s: the bytes read go %s" % (name, read))
    require(value == maximum == size, "%s: the progress bar ends at %s of %s" % (name, value, maximum))


def run_case(driver, origin, varnelix, name, timeout, reload=True):
    inputs, switches, typed, succeeds = CASES[name]
    work = tempfile.mkdtemp(prefix="varnelix-app-")
    try:
        names = [make(work) for make in inputs]
        args = [s for s in SWITCHES if s in switches] + typed.split()
        if len(names) > 1:
            args.append("--batch")
        status, expected = native_outputs(varnelix, work, names, args)
        require((status == 0) == bool(succeeds), "%s: the command line ended with %d" % (name, status))

        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        if reload:
            driver.get(origin + "index.html")
            WebDriverWait(driver, timeout).until(lambda d: d.execute_script("return document.readyState") == "complete")
        driver.execute_script("""
            document.body.dataset.state = "idle";
            document.getElementById("structure-files").value = "";
            for (const box of document.querySelectorAll("input.switch")) box.checked = arguments[0].includes(box.value);
            document.getElementById("options").value = arguments[1];""", switches, typed)
        started = time.time()
        if name in DROPPED:
            # Dropped onto the page rather than chosen.
            contents = []
            for n in names:
                with open(os.path.join(work, n), "rb") as f:
                    contents.append([n, base64.b64encode(f.read()).decode()])
            driver.execute_script("""
                const transfer = new DataTransfer();
                for (const [name, data] of arguments[0]) {
                  const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
                  transfer.items.add(new File([bytes], name));
                }
                document.getElementById("drop-zone").dispatchEvent(
                    new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));""", contents)
        else:
            driver.find_element(By.ID, "structure-files").send_keys("\n".join(os.path.join(work, n) for n in names))
        WebDriverWait(driver, timeout).until(
            lambda d: d.execute_script("return document.body.dataset.state") in ("done", "empty", "failed"))
        seconds = time.time() - started
        state = driver.execute_script("return document.body.dataset.state")
        status_text = driver.find_element(By.ID, "status").text
        links = offered(driver)
        if not succeeds:
            require(state == "failed", "%s: the page ended '%s': %s" % (name, state, status_text))
            require(names[0] in status_text, "%s: the message does not name %s: %s" % (name, names[0], status_text))
            require(not links, "%s: a failed run offers %s" % (name, [link[1] for link in links]))
            require(not expected, "%s: the command line wrote %s" % (name, sorted(expected)))
            return "%s failed as it must (%s)" % (name, status_text)
        want = "empty" if succeeds == EMPTY else "done"
        require(state == want, "%s: the page ended '%s', not '%s': %s" % (name, state, want, status_text))
        if len(names) > 1:
            # A batch's line counts its structures that read nothing.
            statuses = [row.split(b"\t")[-2] for row in expected["varnelix-summary.tsv"].split(b"\n")[1:] if row]
            empty = statuses.count(b"empty")
            require((("%d empty" % empty) in status_text) == (empty > 0),
                    "%s: %d structures read nothing, the page says: %s" % (name, empty, status_text))
        if name in LARGE_CASES:
            check_progress(driver, name, sum(os.path.getsize(os.path.join(work, n)) for n in names))
        files = {path: data for path, _, data in links if path}
        downloads = {path: download for path, download, _ in links if path}
        require(sorted(files) == sorted(expected), "%s: the page offers %s, the command line wrote %s"
                % (name, sorted(files), sorted(expected)))
        for path, data in sorted(files.items()):
            require(downloads[path] == os.path.basename(path), "%s: %s is offered as %s" % (name, path, downloads[path]))
            require(masked(path, data) == masked(path, expected[path]),
                    "%s: %s differs from the command line's" % (name, path))
        if "--html" in args:
            # The page shows the report it wrote, whose script ran to its end
            # inside the page's frame (in view: Chromium draws no frame of
            # another origin out of sight).
            frame = driver.find_element(By.ID, "report-view")
            driver.execute_script("arguments[0].scrollIntoView()", frame)
            driver.switch_to.frame(frame)
            WebDriverWait(driver, timeout).until(lambda d: d.execute_script(
                "return document.body && document.body.getAttribute('data-ready')") in ("true", "error"))
            ready, canvases, pwned = driver.execute_script(
                "return [document.body.getAttribute('data-ready'), document.querySelectorAll('canvas').length, "
                "typeof window.__pwned]")
            require(pwned == "undefined", "%s: a name from the files ran as script in the report" % name)
            driver.switch_to.default_content()
            require(ready == "true" and canvases > 0, "%s: the report shown did not draw (%s)" % (name, ready))
            reports = [path for path, _, _ in links if path.endswith("_HB.html")]
            if len(names) > 1:
                # A batch's chooser offers every structure's report, the
                # first's too, in the order of the links, and shows the one
                # chosen.
                choices = driver.execute_script(
                    "return Array.from(document.getElementById('report-select').options).map(o => o.value)")
                require(len(reports) == len(names) and choices == reports,
                        "%s: the chooser offers %s of the reports %s" % (name, choices, reports))
                for path in reversed(reports):
                    shown = driver.execute_async_script("""
                        const done = arguments[arguments.length - 1];
                        const select = document.getElementById("report-select");
                        select.value = arguments[0];
                        select.dispatchEvent(new Event("change"));
                        fetch(document.getElementById("report-view").src).then(r => r.blob()).then(blob => {
                          const reader = new FileReader();
                          reader.onload = () => done(reader.result.slice(reader.result.indexOf(",") + 1));
                          reader.readAsDataURL(blob);
                        }, error => done("failed: " + error));""", path)
                    require(not shown.startswith("failed") and base64.b64decode(shown) == files[path],
                            "%s: choosing %s shows another page" % (name, path))
        require(driver.execute_script("return typeof window.__pwned") == "undefined",
                "%s: a name from the files ran as script" % name)
        archives = [data for path, download, data in links if not path]
        require(len(archives) == 1, "%s: no zip of the outputs" % name)
        with zipfile.ZipFile(io.BytesIO(archives[0])) as archive:
            require(archive.testzip() is None, "%s: the zip is damaged" % name)
            require(sorted(archive.namelist()) == sorted(files), "%s: the zip holds %s" % (name, archive.namelist()))
            for path in files:
                require(archive.read(path) == files[path], "%s: %s in the zip differs" % (name, path))
        return "%s: %d outputs equal to the command line's in %.1f s" % (name, len(files), seconds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("varnelix")
    parser.add_argument("app_dir")
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    parser.add_argument("--timeout", type=int, default=600, help="seconds for the whole check")
    parser.add_argument("--screenshot", help="save a picture of the page after the last case")
    parser.add_argument("--offline", action="store_true",
                        help="load the page once, stop the server, then run the cases in that page")
    args = parser.parse_args()
    args.varnelix = os.path.abspath(args.varnelix)
    missing = browser_missing()
    if missing:
        print("skipped: %s is missing (scripts/install-deps installs it)" % missing)
        return SKIPPED
    if not os.path.isfile(os.path.join(args.app_dir, "varnelix.wasm")):
        print("skipped: %s holds no varnelix.wasm (the wasm preset builds it with emscripten)" % args.app_dir)
        return SKIPPED
    server = None
    lines = []
    try:
        with bounded_session(args.timeout) as session:
            server, origin = start_server(os.path.abspath(args.app_dir))
            from selenium.common.exceptions import WebDriverException
            try:
                session.driver = driver = start_browser(session.profile, local_host="127.0.0.1")
                driver.set_script_timeout(max(10, args.timeout - 10))
                driver.get_log("performance")  # what the empty first tab did
                if args.offline:
                    # The page loaded and its module compiled, the host goes away.
                    from selenium.webdriver.support.ui import WebDriverWait
                    driver.get(origin + "index.html")
                    WebDriverWait(driver, args.timeout).until(
                        lambda d: d.execute_script("return document.body.dataset.module") in ("ready", "failed"))
                    require(driver.execute_script("return document.body.dataset.module") == "ready",
                            "the module did not load")
                    server.terminate()
                    server.wait()
                    lines.append("the server stopped: the cases run offline")
                for case in args.cases:
                    lines.append(run_case(driver, origin, args.varnelix, case, max(10, args.timeout - 20),
                                          reload=not args.offline))
                    elsewhere, module_seen = requests_elsewhere(driver, origin)
                    require(module_seen, "%s: the request log does not show the worker's" % case)
                    require(not elsewhere, "%s: requests to another origin: %s" % (case, ", ".join(elsewhere[:10])))
                errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
                require(not errors, "console errors:\n  " + "\n  ".join(errors))
                if args.screenshot:
                    # The page as a user first sees it after a run: its controls and links on top.
                    driver.execute_script("window.scrollTo(0, 0)")
                    driver.save_screenshot(args.screenshot)
            except WebDriverException as error:
                raise Failure("browser: %s" % str(error).strip().splitlines()[0])
    except Failure as failure:
        print("\n".join(lines))
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        if server is not None and server.poll() is None:
            server.terminate()
            server.wait()
    print("\n".join(lines))
    print("pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
