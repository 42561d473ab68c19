#!/usr/bin/python3
"""Opens a varnelix HTML page in headless Chromium and checks it works.

    check_report.py HTML_FILE [--records N] [--screenshot PNG] [--hostile] [--map-svg SVG] [--no-view] [--timeout S]
    check_report.py --index HTML_FILE [--structures N] [--screenshot PNG] [--hostile] [--timeout S]

The page is opened from file:// with the network out of reach. Both pages:
no console error, no request besides the page itself, the data element
intact (one, valid JSON), plots whose marks match the data. The report page
also: every bond's serials name the atoms it names in the coordinate text
(not with --hostile, whose names are made up), a 3-D view that is not blank,
section switches that hide and show the bonds, one table row per bond,
choosing a row moves the view and names the bond, sorting and filtering. The
interface map, when the data holds one: one box per residue that bonds and
one line per bond, ending on the right marks, no boxes overlapping, the
picture of --map-svg's file, filters, and choosing a box, a line or a row.
The index page: one row per structure, a link to each report that was written
and only to those, a plain relative path. With --hostile: no script from the
data ran and no element came from it.

Exit status 0 on pass, 1 on failure with the reason on stderr. A passing run
prints the load time and the page's own performance marks.
"""
import argparse
import base64
import contextlib
import json
import os
import shutil
import signal
import struct
import sys
import tempfile
import time
import types
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
import map_checks  # noqa: E402

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SECTIONS = ["planar_protein", "planar_nucleic", "nonplanar_protein", "nonplanar_nucleic", "rotatable_protein"]


class Failure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failure(message)


# ---- pixels -----------------------------------------------------------------

def png_pixels(png):
    """(width, height, channels, rows of bytes) of an 8-bit, non-interlaced PNG."""
    require(png[:8] == b"\x89PNG\r\n\x1a\n", "screenshot is not a PNG")
    position, chunks, header = 8, [], None
    while position < len(png):
        length, kind = struct.unpack(">I4s", png[position:position + 8])
        body = png[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, color, _, _, interlace = header
    channels = {2: 3, 6: 4, 0: 1, 4: 2}.get(color)
    require(depth == 8 and channels and not interlace, "unexpected PNG layout")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 255
        elif kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def differing_share(png_a, png_b=None):
    """Share of pixels that differ from the other image (or from white)."""
    width, height, channels, rows_a = png_pixels(png_a)
    rows_b = png_pixels(png_b)[3] if png_b is not None else None
    differing = 0
    for y in range(height):
        a = rows_a[y]
        b = rows_b[y] if rows_b is not None else None
        for x in range(0, width * channels, channels):
            if b is None:
                if a[x] < 245 or a[x + 1] < 245 or a[x + 2] < 245:
                    differing += 1
            elif abs(a[x] - b[x]) + abs(a[x + 1] - b[x + 1]) + abs(a[x + 2] - b[x + 2]) > 24:
                differing += 1
    return differing / float(width * height)


# ---- browser ----------------------------------------------------------------

def start_browser(profile, local_host=None):
    """Chromium that reaches no host; `local_host` (a loopback address the
    test serves a page on) excepted."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic", "--disable-dev-shm-usage",
                 "--user-data-dir=" + profile, "--window-size=1400,1000",
                 # Whatever the page asked for would go nowhere outside this machine.
                 "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9"):
        if local_host and flag.startswith("--host-resolver-rules="):
            flag += ", EXCLUDE " + local_host
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(executable_path=CHROMEDRIVER, log_path=os.path.join(profile, "chromedriver.log"))
    return webdriver.Chrome(service=service, options=options)


def requests_made(driver, page_url):
    """Requests of the page besides itself, and any that left for a network."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") != "Network.requestWillBeSent":
            continue
        url = message["params"]["request"]["url"]
        from_page = message["params"].get("documentURL") == page_url
        if (from_page and url != page_url) or url.split(":", 1)[0].lower() in ("http", "https", "ws", "wss", "ftp"):
            urls.append(url)
    return urls


def check_console_and_network(driver, page_url):
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    require(not errors, "console errors:\n  " + "\n  ".join(errors))
    others = requests_made(driver, page_url)
    require(not others, "requests besides the page: " + ", ".join(others[:10]))
    resources = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
    require(not resources, "resources loaded: " + ", ".join(resources[:10]))


def wait_ready(driver, timeout):
    """Waits for the page script to finish. Its first part runs before the
    document is complete; a page without its mark once the document is
    complete never ran it (the driver may hand the page back before that on
    a busy machine, so the document's own state decides, not the return)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        state, loaded = driver.execute_script(
            "return [document.body && document.body.getAttribute('data-ready'), document.readyState === 'complete']")
        if state == "true":
            return
        if (state is None and loaded) or state == "error":
            pwned = driver.execute_script("return typeof window.__pwned === 'undefined' ? null : String(window.__pwned)")
            ran = "; a script from the data ran (window.__pwned = %s)" % pwned if pwned is not None else ""
            if state is None:
                errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
                said = "; the console said:\n  " + "\n  ".join(errors) if errors else ""
                raise Failure("the page script did not run (did a value end the data element early?)" + ran + said)
            raise Failure("the page cannot read its data (%s)%s" % (
                driver.execute_script("return document.getElementById('subtitle').textContent"), ran))
        time.sleep(0.05)
    raise Failure("the page did not finish building within %d s" % timeout)


def page_data(driver):
    # As text: a large object crosses from the browser far slower.
    return json.loads(driver.execute_script("return document.getElementById('varnelix-data').textContent"))


def check_structure_of_page(driver):
    # A data value that ended its element early would leave more scripts or
    # a data element that no longer parses.
    scripts = driver.execute_script("""
        return Array.from(document.scripts).map(s => s.type || 'classic');""")
    data_scripts = [s for s in scripts if s == "application/json"]
    require(len(data_scripts) == 1, "expected one data element, found %d" % len(data_scripts))
    require(driver.execute_script("""
        try { JSON.parse(document.getElementById('varnelix-data').textContent); return true; }
        catch (e) { return false; }"""), "the data element does not hold valid JSON")
    return scripts


def check_hostile(driver):
    pwned = driver.execute_script("return typeof window.__pwned === 'undefined' ? null : String(window.__pwned)")
    require(pwned is None, "a script from the data ran (window.__pwned = %s)" % pwned)
    injected = driver.execute_script("""
        return Array.from(document.querySelectorAll('img, iframe, b, object, embed, [onerror], [onload], svg [onload]'))
                    .map(e => e.outerHTML.slice(0, 80));""")
    require(not injected, "elements from the data: " + "; ".join(injected))
    shown = driver.execute_script("return document.body.textContent")
    require("<img src=x onerror=" in shown or "</script>" in shown, "hostile names are not shown as text")


def canvas_png(driver):
    """The 3-D view as drawn, the whole of it in sight: a screenshot of an
    element holds only what of it is inside the window."""
    from selenium.webdriver.common.by import By
    canvas = driver.find_element(By.CSS_SELECTOR, "#viewer canvas")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
    return canvas.screenshot_as_png


def when(probe, holds, guard=60):
    """probe() once holds(value) is true, or as it is after `guard` seconds.
    The view eases over a few hundred milliseconds and a loaded machine draws
    later still: a check waits for what it expects, not for a time, and the
    guard only ends a wait that would never end."""
    deadline = time.monotonic() + guard
    while True:
        value = probe()
        if holds(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def view_when(driver, holds):
    return when(lambda: canvas_png(driver), holds)


def save_screenshot(driver, path):
    width, height = driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    # The whole page as one viewport, so that rows drawn only when in sight
    # are drawn.
    height = min(height, 6000)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    time.sleep(1.0)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


# ---- report page ------------------------------------------------------------

def visible_column(driver, key):
    return driver.execute_script("""
        const table = document.getElementById('records');
        const column = Array.from(table.tHead.rows[1].cells).findIndex(th => th.dataset.key === arguments[0]);
        return Array.from(table.tBodies[0].rows).filter(r => !r.hidden).map(r => r.cells[column].textContent);""",
                                 key)


def sort_by(driver, key):
    """Clicks a column header; returns the milliseconds until laid out."""
    return driver.execute_script("""
        const button = document.querySelector('#records th[data-key="' + arguments[0] + '"] button');
        const started = performance.now();
        button.click();
        document.body.getBoundingClientRect();
        return performance.now() - started;""", key)


def choose_option(driver, select_id, value):
    """Picks an option as a person would (value, then a change event)."""
    return driver.execute_script("""
        const select = document.getElementById(arguments[0]);
        if (!Array.from(select.options).some(o => o.value === arguments[1])) return -1;
        const started = performance.now();
        select.value = arguments[1];
        select.dispatchEvent(new Event('change', {bubbles: true}));
        document.body.getBoundingClientRect();
        return performance.now() - started;""", select_id, value)


def check_sorting(driver, records, timings):
    times = [sort_by(driver, "hydrogen_acceptor")]
    shown = [float(v) for v in visible_column(driver, "hydrogen_acceptor")]
    require(shown == sorted(shown), "H–A column not ascending after one click")
    times.append(sort_by(driver, "hydrogen_acceptor"))
    shown = [float(v) for v in visible_column(driver, "hydrogen_acceptor")]
    require(shown == sorted(shown, reverse=True), "H–A column not descending after a second click")
    times.append(sort_by(driver, "donor_residue"))
    shown = visible_column(driver, "donor_residue")
    require(shown == sorted(shown), "donor residue column not in order after a click")
    require(sorted(shown) == sorted(str(r["donor_residue"]) for r in records), "sorting lost or changed rows")
    # Deviation is empty in most sections: empty cells go last both ways.
    for _ in range(2):
        times.append(sort_by(driver, "deviation"))
        shown = visible_column(driver, "deviation")
        filled = [float(v) for v in shown if v != ""]
        require(shown[:len(filled)] == [v for v in shown if v != ""], "deviation column: empty cells not last")
        require(filled == sorted(filled) or filled == sorted(filled, reverse=True), "deviation column not in order")
    timings["slowest sort"] = "%.0f ms" % max(times)


def check_filtering(driver, records, timings):
    times = []
    for section in SECTIONS:
        times.append(choose_option(driver, "filter-section", section))
        require(times[-1] >= 0, "no section option %s" % section)
        expected = sum(1 for r in records if r["section"] == section)
        shown = visible_column(driver, "section")
        require(len(shown) == expected, "section filter %s: %d rows shown, %d expected" % (section, len(shown), expected))
        require(all(s == section.replace("_", " ") for s in shown), "section filter %s shows other sections" % section)
    choose_option(driver, "filter-section", "")
    chains = driver.execute_script(
        "return Array.from(document.getElementById('filter-chain').options).map(o => o.value).filter(v => v)")
    require(chains, "no chains to filter by")
    for chain in chains[:4]:
        times.append(choose_option(driver, "filter-chain", chain))
        expected = sum(1 for r in records if str(r["donor_chain"]) == chain or str(r["acceptor_chain"]) == chain)
        shown = len(visible_column(driver, "section"))
        require(shown == expected, "chain filter %r: %d rows shown, %d expected" % (chain, shown, expected))
    choose_option(driver, "filter-chain", chains[0])
    choose_option(driver, "filter-section", "nonplanar_protein")
    expected = sum(1 for r in records if r["section"] == "nonplanar_protein" and
                   chains[0] in (str(r["donor_chain"]), str(r["acceptor_chain"])))
    require(len(visible_column(driver, "section")) == expected, "section and chain filters do not combine")
    choose_option(driver, "filter-chain", "")
    choose_option(driver, "filter-section", "")
    require(len(visible_column(driver, "section")) == len(records), "clearing the filters does not show every row")
    timings["slowest filter"] = "%.0f ms" % max(times)
    # A chosen row hidden by a filter (the last, past the rows the filter
    # fills), another chosen meanwhile: once the filter is cleared, only the
    # second is marked.
    first = next((i for i in reversed(range(len(records))) if records[i]["section"] != "nonplanar_protein"), None)
    second = next((i for i, r in enumerate(records) if r["section"] == "nonplanar_protein"), None)
    if first is not None and second is not None:
        click_row = "document.querySelector('#records tbody tr[data-index=\"' + arguments[0] + '\"]').click()"
        driver.execute_script(click_row, first)
        choose_option(driver, "filter-section", "nonplanar_protein")
        driver.execute_script(click_row, second)
        choose_option(driver, "filter-section", "")
        marked = driver.execute_script(
            "return Array.from(document.querySelectorAll('#records tbody tr.selected')).map(tr => tr.dataset.index)")
        require(marked == [str(second)], "after filtering, the rows marked chosen are %r, not [%d]" % (marked, second))


def check_choosing(driver, records):
    from selenium.webdriver.common.by import By

    before = canvas_png(driver)
    # A best-position bond when there is one: its hydrogen is part of the view.
    index = next((i for i, r in enumerate(records) if r["section"] in SECTIONS[2:]), 0)
    row = driver.find_element(By.CSS_SELECTOR, '#records tbody tr[data-index="%d"]' % index)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.click()
    after = view_when(driver, lambda png: differing_share(before, png) > 0.01)
    changed = differing_share(before, after)
    require(changed > 0.01, "choosing a row hardly changed the view (%.2f%% of pixels)" % (100 * changed))
    label = driver.find_element(By.ID, "selected-bond").text
    record = records[index]
    require(str(record["donor_atom"]) in label and str(record["acceptor_atom"]) in label,
            "the chosen bond is not named: %r" % label)
    require("selected" in row.get_attribute("class"), "the chosen row is not marked")


def check_models(driver, data):
    """An ensemble: each model chosen alone shows its own rows in every table,
    its own marks, and changes the 3-D view; all models again restores it."""
    models = [str(m) for m in data["structure"]["models"]]
    require(driver.execute_script("return !document.getElementById('model-choice').hidden"),
            "an ensemble of %d models has no model choice" % len(models))
    visible = """return Array.from(document.querySelectorAll(arguments[0]))
                      .filter(e => e.getClientRects().length > 0).length"""
    before = canvas_png(driver)
    for model in models:
        require(choose_option(driver, "filter-model", model) >= 0, "no option for model %s" % model)
        for selector, rows in (("#records tbody tr", data["records"]), ("#bonds tbody tr", data["bonds"]),
                               ("#residues tbody tr", data["residues"]),
                               ("#distance-angle circle.mark", data["records"])):
            expected = sum(1 for r in rows if str(r["model"]) == model)
            shown = when(lambda: driver.execute_script(visible, selector), lambda n: n == expected)
            require(expected > 0 and shown == expected,
                    "model %s: %d of %s shown, %d expected" % (model, shown, selector, expected))
        changed = differing_share(before, view_when(driver, lambda png: differing_share(before, png) > 0.002))
        require(changed > 0.002, "model %s alone leaves the 3-D view as it was (%.2f%%)" % (model, 100 * changed))
    choose_option(driver, "filter-model", "")
    require(when(lambda: driver.execute_script(visible, "#records tbody tr"), lambda n: n == len(data["records"]))
            == len(data["records"]), "all models again does not show every record")
    require(differing_share(before, view_when(driver, lambda png: differing_share(before, png) < 0.0005)) < 0.0005,
            "all models again does not restore the view")
    shares = driver.execute_script("""
        const heads = Array.from(document.querySelectorAll('#bonds thead th')).map(th => th.textContent);
        const at = heads.indexOf('In models');
        return at < 0 ? null : Array.from(document.querySelectorAll('#bonds tbody tr'))
                                    .map(tr => tr.children[at].textContent);""")
    require(shares is not None and all(" of %d (" % len(models) in t for t in shares),
            "the bonds table lacks the share of models: %r" % (shares or [])[:3])


def check_serials(data):
    """Each bond's serials name the n-th atom record of the coordinates, and
    that record holds the atom the bond names."""
    atoms = [l for l in data["coordinates"].splitlines() if l.startswith(("ATOM  ", "HETATM"))]

    def atom(serial, what, record):
        require(isinstance(serial, int) and 1 <= serial <= len(atoms),
                "%s serial %r of bond %r is not an atom record" % (what, serial, record))
        return atoms[serial - 1]

    for r in data["records"]:
        for side in ("donor", "acceptor"):
            line = atom(r[side + "_serial"], side, r)
            require(line[12:16].strip() == r[side + "_atom"] and line[17:20].strip() == r[side + "_residue"],
                    "%s serial %d holds %r, not %s %s" % (side, r[side + "_serial"], line[12:20],
                                                          r[side + "_residue"], r[side + "_atom"]))
        modelled = r["section"] in SECTIONS[2:]
        require((r["hydrogen_serial"] is not None) == modelled and (r["h_x"] is not None) == modelled,
                "bond %r: a modelled hydrogen belongs to the best-position sections only" % r)
        if modelled:
            line = atom(r["hydrogen_serial"], "hydrogen", r)
            xyz = [float(line[30 + 8 * k:38 + 8 * k]) for k in range(3)]
            require(line.startswith("HETATM") and line[12:16].strip() == r["hydrogen"] and
                    all(abs(a - b) < 0.0015 for a, b in zip(xyz, (r["h_x"], r["h_y"], r["h_z"]))),
                    "hydrogen serial %d holds %r, not %s at %r" % (r["hydrogen_serial"], line[:54], r["hydrogen"],
                                                                   (r["h_x"], r["h_y"], r["h_z"])))


def css_colour(hex_colour):
    """#rrggbb as a computed style gives it."""
    return "rgb(%d, %d, %d)" % tuple(int(hex_colour[k:k + 2], 16) for k in (1, 3, 5))


def histogram_fills(driver, kind):
    return driver.execute_script("""
        return Array.from(document.querySelectorAll('#deviation-' + arguments[0] + ' rect.bar'))
                    .map(bar => bar.getAttribute('fill'));""", kind)


def check_section_colours(driver, data):
    """Each section's switch, swatch, marks and histogram in the colour the
    data give it, whatever the page's own idea of the sections."""
    sections = data.get("sections", [])
    require(sections, "the data holds no sections")
    colour = {s["key"]: s["color"] for s in sections}
    swatches = driver.execute_script("""
        return arguments[0].map(key => {
            const box = document.getElementById('show-' + key);
            const swatch = box && box.parentNode.querySelector('.swatch');
            return swatch ? getComputedStyle(swatch).backgroundColor : null; });""", [s["key"] for s in sections])
    require(swatches == [css_colour(s["color"]) for s in sections],
            "the section switches are coloured %r, the data's sections %r" % (swatches, list(colour.values())))
    for kind in ("protein", "nucleic"):
        fills = set(histogram_fills(driver, kind))
        require(fills == {colour["nonplanar_" + kind]}, "the %s histogram is coloured %r" % (kind, fills))
    marks = driver.execute_script("""
        return Array.from(document.querySelectorAll('#distance-angle circle.mark'))
                    .map(m => [Number(m.getAttribute('data-index')), m.getAttribute('fill')]);""")
    wrong = [(i, fill) for i, fill in marks if fill != colour.get(data["records"][i]["section"])]
    require(not wrong, "scatter marks not in their section's colour: %r" % wrong[:5])


def check_switches(driver):
    before = canvas_png(driver)
    driver.execute_script("document.querySelectorAll('#section-switches input').forEach(b => b.click())")
    hidden = view_when(driver, lambda png: differing_share(before, png) > 0.0005)
    driver.execute_script("document.querySelectorAll('#section-switches input').forEach(b => b.click())")
    shown = view_when(driver, lambda png: differing_share(before, png) < 0.0005)
    require(differing_share(before, hidden) > 0.0005, "switching every section off leaves the view as it was")
    require(differing_share(before, shown) < 0.0005, "switching the sections on again does not restore the view")


def map_elements(driver, selector):
    return driver.execute_script("return Array.from(document.querySelectorAll('#interface-map ' + arguments[0]))"
                                 ".filter(e => e.style.display !== 'none').length", selector)


def check_map(driver, data, args, timings):
    """The map in the page: boxes and lines as the bonds say, the same
    picture as the SVG file when given, the filters, and choosing."""
    from selenium.webdriver.common.by import By

    svg = driver.find_element(By.CSS_SELECTOR, "#interface-map svg")
    found = map_checks.check_map_geometry(driver, svg, data["bonds"], data.get("water_bridges", []), require)
    timings["map"] = "%d boxes, %d lines" % (len(found["residues"]), len(found["lines"]))
    if args.map_svg:
        from xml.etree import ElementTree
        tree = ElementTree.parse(args.map_svg)
        ns = "{http://www.w3.org/2000/svg}"
        file_boxes = [g.get("data-residue") for g in tree.iter(ns + "g") if g.get("class") == "residue"]
        file_lines = [(e.get("data-bond"), e.get("points"))
                      for e in tree.iter(ns + "polyline") if e.get("class") == "bond"]
        page_lines = driver.execute_script("""
            return Array.from(document.querySelectorAll('#interface-map polyline.bond')).map(
                e => [e.getAttribute('data-bond'), e.getAttribute('points')]);""")
        require(file_boxes == [r["label"] for r in found["residues"]] and
                sorted(file_lines) == sorted(tuple(l) for l in page_lines), "the page's map is not the SVG file's")
    lines = found["lines"]
    bonds = [l for l in lines if l["kind"] == "bond"]
    if not bonds:
        return
    records = data["records"]

    def record_key(r):
        return (r["donor_serial"], r["hydrogen"], r["acceptor_serial"])

    by_bond = {}
    for i, r in enumerate(records):
        by_bond.setdefault(record_key(r), []).append(i)
    records_of_bond = {k: by_bond.get(record_key(b), []) for k, b in enumerate(data["bonds"])}

    def click(selector):
        driver.execute_script("""
            document.querySelector('#interface-map ' + arguments[0])
                    .dispatchEvent(new MouseEvent('click', {bubbles: true}));""", selector)

    # A box: the rows of its bonds chosen in the table, its bonds in the view.
    counts = {}
    for l in bonds:
        counts[l["box"]] = counts.get(l["box"], 0) + 1
    box = max(sorted(counts), key=lambda b: counts[b])
    expected = sorted(i for l in bonds if l["box"] == box for i in records_of_bond[int(l["bond"])])
    before = canvas_png(driver)
    click('.residue[data-box="%s"]' % box)
    chosen = when(lambda: driver.execute_script("""
        return Array.from(document.querySelectorAll('#records tbody tr.selected')).map(r => Number(r.dataset.index))"""),
                  lambda rows: sorted(rows) == expected)
    require(sorted(chosen) == expected, "a click on box %s chose rows %r, not %r" % (box, sorted(chosen), expected))
    require(args.no_view or differing_share(before, view_when(driver, lambda png: differing_share(before, png) > 0.01))
            > 0.01, "a click on a box did not change the 3-D view")
    require(driver.execute_script("return document.querySelectorAll('#interface-map .picked').length") >= 1 + counts[box],
            "the box and its lines are not marked")
    # A row of the table: its bond's line marked.
    index = records_of_bond[int(bonds[-1]["bond"])][0]
    row = driver.find_element(By.CSS_SELECTOR, '#records tbody tr[data-index="%d"]' % index)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.click()
    picked = driver.execute_script("""
        return Array.from(document.querySelectorAll('#interface-map .picked')).map(e => e.getAttribute('data-bond'))""")
    require(picked == [bonds[-1]["bond"]], "choosing row %d marked %r on the map" % (index, picked))
    # A line: its bond chosen.
    click('.bond[data-bond="%s"]' % bonds[0]["bond"])
    chosen = driver.execute_script("""
        return Array.from(document.querySelectorAll('#records tbody tr.selected')).map(r => Number(r.dataset.index))""")
    require(len(chosen) == 1 and chosen[0] in records_of_bond[int(bonds[0]["bond"])],
            "a click on a line chose rows %r (bond %s: %r)" % (chosen, bonds[0]["bond"], records_of_bond[int(bonds[0]["bond"])]))

    # The filters: a class, every section, a model.
    classes = sorted(set(l["cls"] for l in bonds))
    driver.execute_script("document.getElementById('map-class-' + arguments[0]).click()", classes[0])
    require(map_elements(driver, ".bond") == sum(1 for l in bonds if l["cls"] != classes[0]),
            "the class filter %s does not hide its lines" % classes[0])
    driver.execute_script("document.getElementById('map-class-' + arguments[0]).click()", classes[0])
    driver.execute_script("document.querySelectorAll('#section-switches input').forEach(b => b.click())")
    require(map_elements(driver, ".bond") == 0, "switching every section off leaves lines on the map")
    # The water bridges' switch is among them.
    require(map_elements(driver, ".residue") == 0, "boxes without a line shown stay on the map")
    driver.execute_script("document.querySelectorAll('#section-switches input').forEach(b => b.click())")
    require(map_elements(driver, ".bond") == len(bonds), "switching the sections on again does not restore the map")
    beside = sum(1 for l in lines if l["kind"] == "bridge" and l["direct"] == "yes")
    if beside:
        bridges = sum(1 for l in lines if l["kind"] == "bridge")
        driver.execute_script("document.getElementById('show-water_bridges_beside').click()")
        require(map_elements(driver, ".water-bridge") == bridges - beside,
                "the switch of the bridges beside a direct bond does not hide just them")
        driver.execute_script("document.getElementById('show-water_bridges_beside').click()")
    models = sorted(set(l["model"] for l in lines))
    if len(models) > 1:
        # The page's model selector, when it has one, is #filter-model.
        driver.execute_script("""
            let select = document.getElementById('filter-model');
            if (!select) { select = document.createElement('select'); select.id = 'filter-model';
                           document.body.appendChild(select); }
            for (const v of ['', arguments[0]]) { const o = document.createElement('option'); o.value = v;
                                                  select.appendChild(o); }
            select.value = arguments[0];
            select.dispatchEvent(new Event('change', {bubbles: true}));""", models[1])
        require(map_elements(driver, ".bond") == sum(1 for l in bonds if l["model"] == models[1]),
                "the model filter does not keep the lines of model %s alone" % models[1])
        require(map_elements(driver, ".residue") == len(set(l["box"] for l in lines if l["model"] == models[1])),
                "the model filter does not keep the boxes of model %s alone" % models[1])
        driver.execute_script("""
            const select = document.getElementById('filter-model'); select.value = '';
            select.dispatchEvent(new Event('change', {bubbles: true}));""")
        require(map_elements(driver, ".bond") == len(bonds), "clearing the model does not restore the map")
        timings["map models"] = str(len(models))


def check_strengths_and_clashes(driver, data):
    """Where the data give strengths: the records table has the energy, the
    bonds table the two energies, and one click on a heading sorts the bonds
    by it (empty cells last), a second the other way; the clashes, where
    there are some, a row each in a table of their own."""
    clashes = data.get("clashes", [])
    require(driver.execute_script("return !document.getElementById('clashes-section').hidden") == bool(clashes),
            "the clashes section is shown for %d rows" % len(clashes))
    shown = driver.execute_script("return document.querySelectorAll('#clashes tbody tr').length")
    require(shown == len(clashes), "the clashes table has %d rows for %d" % (shown, len(clashes)))
    strengths = any("energy" in r for r in data["records"])
    heads = driver.execute_script("return Array.from(document.querySelectorAll('#records thead th[data-key]'))"
                                  ".map(th => th.dataset.key)")
    require(("energy" in heads) == strengths, "records table columns %r, strengths %s" % (heads, strengths))
    column = """const heads = Array.from(document.querySelectorAll('#bonds thead th')).map(th => th.textContent);
                const at = heads.indexOf(arguments[0]);
                return at < 0 ? null : Array.from(document.querySelectorAll('#bonds tbody tr'))
                                            .map(tr => tr.children[at].textContent);"""
    cells = driver.execute_script(column, "Best energy (kcal/mol)")
    require((cells is not None) == strengths, "a best energy column for strengths %s" % strengths)
    if not strengths or not data["bonds"]:
        return
    require(sorted(float(c) for c in cells if c) == sorted(b["best_energy"] for b in data["bonds"]
                                                           if b["best_energy"] is not None), "best energies shown wrong")
    for descending in (False, True):
        driver.execute_script("""Array.from(document.querySelectorAll('#bonds thead th'))
            .find(th => th.textContent === arguments[0]).querySelector('button').click();""",
                              "Best energy (kcal/mol)")
        cells = driver.execute_script(column, "Best energy (kcal/mol)")
        filled = [float(c) for c in cells if c]
        require(cells[:len(filled)] == [c for c in cells if c], "best energy: empty cells not last")
        require(filled == sorted(filled, reverse=descending), "best energy not sorted (descending %s)" % descending)


def check_report(driver, args, timings):
    data = page_data(driver)
    records = data["records"]
    if args.records is not None:
        require(len(records) == args.records, "data holds %d bonds, %d expected" % (len(records), args.records))
    scripts = check_structure_of_page(driver)
    require(len(scripts) == 4, "expected 4 scripts (3Dmol.js, data, shared, page), found %d" % len(scripts))
    licence = driver.execute_script("return document.getElementById('license-3dmol').textContent")
    require("Redistribution" in licence and "VARNELIX" not in licence, "the 3Dmol.js licence is missing")
    require(driver.execute_script("return typeof window.$3Dmol") == "object", "3Dmol.js did not load")

    rows = driver.execute_script("return document.querySelectorAll('#records tbody tr').length")
    require(rows == len(records), "table has %d rows for %d bonds" % (rows, len(records)))
    marks = driver.execute_script("return document.querySelectorAll('#distance-angle circle.mark').length")
    require(marks == len(records), "scatter plot has %d marks for %d bonds" % (marks, len(records)))
    for kind in ("protein", "nucleic"):
        counted = driver.execute_script("""
            return Array.from(document.querySelectorAll('#deviation-' + arguments[0] + ' rect.bar'))
                        .reduce((sum, bar) => sum + Number(bar.getAttribute('data-count')), 0);""", kind)
        expected = sum(1 for r in records if r["section"] == "nonplanar_" + kind and r["deviation"] is not None)
        require(counted == expected, "%s deviation histogram counts %d, %d expected" % (kind, counted, expected))

    check_section_colours(driver, data)

    share = differing_share(canvas_png(driver))
    timings["canvas drawn"] = "%.1f%% of pixels" % (100 * share)
    require(share > 0.02 or args.no_view, "the 3-D view is blank (%.2f%% of pixels drawn)" % (100 * share))

    if not args.hostile:
        check_serials(data)
    chains = data["structure"].get("chains", [])
    if chains and all("kind" in c for c in chains):
        kinds = driver.execute_script("""
            const caption = Array.from(document.querySelectorAll('caption')).find(c => c.textContent === 'Chains');
            return Array.from(caption.parentNode.querySelectorAll('tbody tr td:nth-child(3)')).map(td => td.textContent);""")
        require(len(kinds) == len(chains) and all(kinds), "the Chains table's Kind column has empty cells: %r" % kinds)
    for table, key in (("bonds", "bonds"), ("residues", "residues")):
        if key in data:
            shown = driver.execute_script("return document.querySelectorAll('#%s tbody tr').length" % table)
            require(shown == len(data[key]), "the %s table has %d rows for %d" % (table, shown, len(data[key])))
    # A switch for the bridges, another for those beside a direct bond, each
    # when there are some.
    beside = sum(1 for b in data.get("water_bridges", []) if b.get("direct_bond") == "yes")
    for key, count in (("water_bridges", len(data.get("water_bridges", [])) - beside), ("water_bridges_beside", beside)):
        require(driver.execute_script("return !!document.getElementById('show-' + arguments[0])", key) == (count > 0),
                "the switch show-%s and %d bridges" % (key, count))
    # Each histidine's state in a column of its own, where the data give one.
    states = [r["histidine_state"] for r in data.get("residues", []) if r.get("histidine_state")]
    shown_states = driver.execute_script("""
        const heads = Array.from(document.querySelectorAll('#residues thead th')).map(th => th.textContent);
        const at = heads.indexOf('Histidine state');
        if (at < 0) return null;
        return Array.from(document.querySelectorAll('#residues tbody tr'))
            .map(tr => tr.children[at] ? tr.children[at].textContent : '').filter(t => t);""")
    require((shown_states is None) == (not states), "a histidine state column for %d states" % len(states))
    if states:
        require(sorted(shown_states) == sorted(states), "histidine states %s shown as %s" % (states, shown_states))
    # The flips: a row each, and each candidate that takes part marked in the residues table.
    flips = data.get("flips", [])
    require(driver.execute_script("return !document.getElementById('flips-section').hidden") == bool(flips),
            "the flips section is shown for %d rows" % len(flips))
    shown = driver.execute_script("return document.querySelectorAll('#flips tbody tr').length")
    require(shown == len(flips), "the flips table has %d rows for %d" % (shown, len(flips)))
    key = lambda r: (r["model"], r["chain"], r["number"], r["insertion"])
    candidates = {key(f) for f in flips if f["verdict"] == "flip"}
    expected = sum(1 for r in data.get("residues", []) if r["kind"] == "protein" and key(r) in candidates)
    marked = driver.execute_script("""return Array.from(document.querySelectorAll('#residues tbody tr'))
        .filter(tr => tr.children.length > 1 && tr.children[1].textContent.startsWith('flip')).length""")
    require(marked == expected, "%d residues marked as flip candidates, %d expected" % (marked, expected))
    check_strengths_and_clashes(driver, data)
    if data.get("sections"):
        titles = driver.execute_script("return Array.from(document.getElementById('filter-section').options)"
                                       ".map(o => o.textContent).filter(t => t)")
        require([s["title"] for s in data["sections"]] == titles[-len(data["sections"]):],
                "the page's sections are not the program's: %r" % titles)
    if records and not args.no_view:
        check_switches(driver)
        check_choosing(driver, records)
    if records:
        check_sorting(driver, records, timings)
        check_filtering(driver, records, timings)
    models = data["structure"].get("models")
    if isinstance(models, list) and len(models) > 1:
        check_models(driver, data)
    if data.get("interface_map"):
        check_map(driver, data, args, timings)


# ---- index page -------------------------------------------------------------

def check_index(driver, args, timings):
    data = page_data(driver)
    structures = data["structures"]
    if args.structures is not None:
        require(len(structures) == args.structures,
                "data holds %d structures, %d expected" % (len(structures), args.structures))
    scripts = check_structure_of_page(driver)
    require(len(scripts) == 3, "expected 3 scripts (data, shared, page), found %d" % len(scripts))
    rows = driver.execute_script("return document.querySelectorAll('#structures tbody tr').length")
    require(rows == len(structures), "index has %d rows for %d structures" % (rows, len(structures)))
    links = driver.execute_script("""
        return Array.from(document.querySelectorAll('#structures tbody tr')).map(
            r => { const a = r.querySelector('a'); return a ? a.getAttribute('href') : null; });""")
    for structure, href in zip(structures, links):
        # A run that read nothing has its report, as one that found bonds.
        if structure["status"] not in ("ok", "empty"):
            require(href is None, "%s run %r has a link" % (structure["status"], structure["name"]))
            continue
        require(href is not None, "run %r has no link" % structure["name"])
        require(":" not in href.split("/")[0] and "?" not in href and "#" not in href,
                "link %r is not a plain relative path" % href)
        decoded = driver.execute_script("return decodeURIComponent(arguments[0])", href)
        require(decoded == structure["report"], "link %r does not lead to %r" % (href, structure["report"]))
    # What each row says of a run that is not a plain success, and the count
    # of each kind above the table.
    said = driver.execute_script(
        "return Array.from(document.querySelectorAll('#structures tbody tr')).map(r => r.textContent)")
    for structure, text in zip(structures, said):
        kind = structure["status"]
        if kind in ("empty", "skipped", "failed"):
            word = {"empty": "(empty:", "skipped": "not read: ", "failed": "failed"}[kind]
            require(word in text, "the %s run %r says %r" % (kind, structure["name"], text))
    subtitle = driver.execute_script("return document.getElementById('subtitle').textContent")
    for kind, words in (("failed", " failed"), ("empty", " empty"), ("skipped", " not read")):
        n = sum(1 for s in structures if s["status"] == kind)
        if n:
            require((", %d" % n) in subtitle and words in subtitle, "the subtitle %r misses %d %s" % (subtitle, n, kind))
    for kind in ("protein", "nucleic"):
        counted = driver.execute_script("""
            return Array.from(document.querySelectorAll('#deviation-' + arguments[0] + ' rect.bar'))
                        .reduce((sum, bar) => sum + Number(bar.getAttribute('data-count')), 0);""", kind)
        expected = sum(len(s["deviations"][kind]) for s in structures)
        require(counted == expected, "%s deviation histogram counts %d, %d expected" % (kind, counted, expected))
    # The sections as the data name and colour them.
    sections = data.get("sections", [])
    require(sections, "the data holds no sections")
    heads = driver.execute_script(
        "return Array.from(document.querySelectorAll('#structures thead th.num')).map(th => th.textContent)")
    expected = [s["key"].replace("_", " ").capitalize() for s in sections]
    require(heads == expected, "the index's columns are %r, not %r" % (heads, expected))
    for kind in ("protein", "nucleic"):
        fills = set(histogram_fills(driver, kind))
        colour = next(s["color"] for s in sections if s["key"] == "nonplanar_" + kind)
        require(fills == {colour}, "the index's %s histogram is coloured %r, not %s" % (kind, fills, colour))


# ---- run --------------------------------------------------------------------

# The exit status of a check whose browser is missing: skipped, not failed
# (CTest's SKIP_RETURN_CODE of these tests).
SKIPPED = 77


def browser_missing():
    """What the check needs and the machine lacks, or None."""
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            return path
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "the selenium module"
    return None


@contextlib.contextmanager
def bounded_session(timeout):
    """A browser profile and, once started, its browser (session.driver), the
    whole check within `timeout` seconds: past it the alarm raises Failure.
    However the check ends, the browser is quit (that too bounded: a wedged
    browser could hang) and the profile removed."""
    def out_of_time(signum, frame):
        raise Failure("the check took longer than %d s" % timeout)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(timeout)
    session = types.SimpleNamespace(profile=tempfile.mkdtemp(prefix="varnelix-browser-"), driver=None)
    try:
        yield session
    finally:
        signal.alarm(0)
        if session.driver is not None:
            def give_up(signum, frame):
                shutil.rmtree(session.profile, ignore_errors=True)
                os._exit(1)
            signal.signal(signal.SIGALRM, give_up)
            signal.alarm(20)
            try:
                session.driver.quit()
            except Exception:
                pass
            signal.alarm(0)
        shutil.rmtree(session.profile, ignore_errors=True)


def main():
    missing = browser_missing()
    if missing:
        print("skipped: %s is missing (scripts/install-deps installs it)" % missing)
        return SKIPPED
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("html")
    parser.add_argument("--index", action="store_true", help="the page is a batch index page")
    parser.add_argument("--records", type=int, help="number of bonds the report must hold")
    parser.add_argument("--structures", type=int, help="number of structures the index must hold")
    parser.add_argument("--screenshot", help="save a picture of the whole page here")
    parser.add_argument("--hostile", action="store_true", help="the data holds names that are markup and script")
    parser.add_argument("--map-svg", help="the SVG file whose picture the page's map must be")
    parser.add_argument("--no-view", action="store_true",
                        help="leave the 3-D view's pixels unchecked: a structure a thousand angstroms long, "
                             "seen whole, has bonds narrower than a pixel")
    parser.add_argument("--timeout", type=int, default=120, help="seconds for the whole check")
    args = parser.parse_args()

    timings = {}
    try:
        with bounded_session(args.timeout) as session:
            path = os.path.abspath(args.html)
            require(os.path.isfile(path), "no such file: %s" % args.html)
            from selenium.common.exceptions import WebDriverException
            try:
                session.driver = driver = start_browser(session.profile)
                driver.set_page_load_timeout(max(10, args.timeout - 10))
                driver.set_script_timeout(max(10, args.timeout - 10))
                page_url = "file://" + path
                driver.get_log("performance")  # what the empty first tab did
                started = time.time()
                driver.get(page_url)
                wait_ready(driver, max(10, args.timeout - 20))
                timings["load"] = "%.2f s" % (time.time() - started)
                for name, at in driver.execute_script("""
                        return performance.getEntriesByType('mark').map(m => [m.name, m.startTime]);"""):
                    timings[name.replace("varnelix-", "") + " done at"] = "%.2f s" % (at / 1000)
                check_console_and_network(driver, page_url)
                if args.index:
                    check_index(driver, args, timings)
                else:
                    check_report(driver, args, timings)
                if args.hostile:
                    check_hostile(driver)
                check_console_and_network(driver, page_url)
                if args.screenshot:
                    driver.execute_script("window.scrollTo(0, 0)")
                    save_screenshot(driver, args.screenshot)
            except WebDriverException as error:
                raise Failure("browser: %s" % str(error).strip().splitlines()[0])
    except Failure as failure:
        print("%s: FAIL: %s" % (args.html, failure), file=sys.stderr)
        return 1
    print("%s: pass (%s)" % (args.html, ", ".join("%s %s" % item for item in timings.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
