// The page: takes the structure files and the options, has the worker run
// the program on them, and offers what it wrote. Text from the files and
// from the program is only ever set as text, never as markup.
"use strict";

const body = document.body;
// The page's elements, each under the name of its id.
const [fileInput, optionsField, runButton, statusLine, progress, reading, results, outputList, zipLink, summary,
       reportChoice, reportSelect, reportView] =
  ["structure-files", "options", "run", "status", "progress", "reading", "results", "outputs", "zip", "summary",
   "report-choice", "report-select", "report-view"].map(id => document.getElementById(id));

// Started with the page, so that the module is compiled while files are
// chosen, and kept: once it is ready, the page runs without the host
// (offline). Files chosen during a run wait for it to end.
const worker = new Worker("worker.js");
let running = false;
let waiting = null;
let onFinished = null;
worker.onmessage = event => {
  const message = event.data;
  if (message.type === "ready") {
    // Since the page began to load: the module compiled and warmed up.
    body.dataset.readySeconds = (performance.now() / 1000).toFixed(3);
    body.dataset.warmUpSeconds = message.warmUpSeconds.toFixed(3);
    body.dataset.module = "ready";
  } else if (message.type === "unusable") {
    body.dataset.module = "failed";
    setState("failed", "failed: the program could not be loaded: " + message.text);
  } else if (message.type === "reading") {
    // Bytes of the inputs the program has read; kept, for the checks, as
    // they came.
    reading.max = message.total;
    reading.value = message.read;
    reading.hidden = false;
    readingEvents.push([message.read, message.total]);
  } else if (message.type === "progress") {
    progress.append(message.text + "\n");
    // Scrolled once a frame: a layout for every line would slow the run's end.
    if (!scrollPending) {
      scrollPending = true;
      requestAnimationFrame(() => {
        scrollPending = false;
        progress.scrollTop = progress.scrollHeight;
      });
    }
  } else if (message.type === "finished") {
    running = false;
    onFinished(message);
    if (waiting) {
      const files = waiting;
      waiting = null;
      start(files);
    }
  }
};
worker.onerror = event => {
  running = false;
  setState("failed", "failed: " + (event.message || "the program's worker stopped"));
  runButton.disabled = false;
};
let lastFiles = [];
let readingEvents = [];
let scrollPending = false;
const byteCount = new Intl.NumberFormat("en");
let startedAt = 0;
let objectUrls = [];

// The words of an option line, as a shell splits them: blanks between
// words, quotes ('…' or "…") around words that hold blanks.
function words(line) {
  const found = [];
  let word = null, quote = null;
  for (const c of line) {
    if (quote) {
      if (c === quote) quote = null; else word += c;
    } else if (c === "'" || c === '"') {
      quote = c;
      if (word === null) word = "";
    } else if (/\s/.test(c)) {
      if (word !== null) found.push(word);
      word = null;
    } else {
      word = (word === null ? "" : word) + c;
    }
  }
  if (quote) throw new Error("the options end inside a quote");
  if (word !== null) found.push(word);
  return found;
}

function argumentsOf(fileCount) {
  const typed = words(optionsField.value);
  const args = [];
  for (const box of document.querySelectorAll("input.switch")) {
    if (box.checked && !typed.includes(box.value)) args.push(box.value);
  }
  args.push(...typed);
  if (fileCount > 1 && !args.includes("--batch")) args.push("--batch");
  return args;
}

function setState(state, text) {
  body.dataset.state = state;
  statusLine.textContent = text;
}

function clearResults() {
  for (const url of objectUrls) URL.revokeObjectURL(url);
  objectUrls = [];
  outputList.replaceChildren();
  summary.replaceChildren();
  reportSelect.replaceChildren();
  reportChoice.hidden = true;
  reportView.hidden = true;
  reportView.removeAttribute("src");
  zipLink.href = "#";
  results.hidden = true;
}

function urlOf(blob) {
  const url = URL.createObjectURL(blob);
  objectUrls.push(url);
  return url;
}

// The first rows of a tab-separated table, as a table element.
function tableOf(text) {
  const table = document.createElement("table");
  const lines = text.split("\n").filter(l => l.length > 0);
  lines.forEach((line, k) => {
    const row = table.insertRow();
    for (const cell of line.split("\t")) {
      const element = document.createElement(k === 0 ? "th" : "td");
      element.textContent = cell;
      row.appendChild(element);
    }
  });
  return table;
}

function showReport(output) {
  reportView.src = urlOf(output.blob);
  reportView.hidden = false;
}

function showOutputs(outputs, zip, batch) {
  for (const output of outputs) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.download = output.name.split("/").pop();
    link.href = urlOf(output.blob);
    link.textContent = output.name;
    link.dataset.path = output.name;
    item.appendChild(link);
    item.append(" (" + byteCount.format(output.bytes.length) + " bytes)");
    outputList.appendChild(item);
  }
  zipLink.href = urlOf(zip);
  const reports = outputs.filter(o => o.name.endsWith("_HB.html"));
  if (batch) {
    const table = outputs.find(o => /summary[^/]*\.tsv$/.test(o.name));
    if (table) summary.appendChild(tableOf(new TextDecoder().decode(table.bytes)));
  }
  if (reports.length > 1) {
    for (const report of reports) reportSelect.add(new Option(report.name, report.name));
    reportSelect.onchange = () => showReport(reports.find(r => r.name === reportSelect.value));
    reportChoice.hidden = false;
  }
  if (reports.length > 0) showReport(reports[0]);
  results.hidden = false;
}

// The program's warning for a structure of which it read no atom of a
// standard amino acid or nucleotide (library/notes): the run ends with 0
// and its outputs, but found nothing to find bonds in.
const readNothing = "no atom of a standard amino acid or nucleotide was read";

// The statuses of a batch's summary, by structure.
function batchStatuses(outputs) {
  const table = outputs.find(o => /summary[^/]*\.tsv$/.test(o.name));
  if (!table) return [];
  const lines = new TextDecoder().decode(table.bytes).split("\n").filter(l => l.length > 0);
  const column = lines[0].split("\t").indexOf("status");
  return lines.slice(1).map(line => line.split("\t")[column]);
}

function finished(message, names) {
  // The worker's own requests (its script and the module), which the
  // page's resource timing does not list.
  window.varnelixWorkerRequests = message.requests || [];
  const batch = names.length > 1;
  body.dataset.seconds = message.seconds.toFixed(3);
  window.varnelixReading = readingEvents;
  if (message.status === 0) {
    showOutputs(message.outputs, message.zip, batch);
    const written = "done in " + message.seconds.toFixed(1) + " s, " + message.outputs.length + " files written";
    if (batch) {
      const statuses = batchStatuses(message.outputs);
      const empty = statuses.filter(s => s === "empty").length;
      const skipped = statuses.filter(s => s === "skipped").length;
      let text = names.length + " structures: " + written;
      if (empty > 0) text += "; " + empty + " empty (" + readNothing + ")";
      if (skipped > 0) text += "; " + skipped + (skipped === 1 ? " file" : " files") + " not read";
      setState(empty > 0 && empty === statuses.length ? "empty" : "done", text);
    } else if (message.stderr.includes(readNothing)) {
      setState("empty", names[0] + ": empty: " + readNothing + "; " + written);
    } else {
      setState("done", names[0] + ": " + written);
    }
  } else {
    // The program's own message names the file and the reason.
    const reason = message.stderr.trim() || "varnelix ended with status " + message.status;
    if (message.outputs.length > 0) showOutputs(message.outputs, message.zip, batch);
    setState("failed", "failed: " + reason);
  }
  runButton.disabled = false;
  // From the files chosen to the results offered, as the page saw it.
  body.dataset.elapsed = ((performance.now() - startedAt) / 1000).toFixed(3);
}

async function start(files) {
  if (files.length === 0) return;
  if (running) {
    waiting = files;
    statusLine.textContent += " (then " + files.map(f => f.name).join(", ") + ")";
    return;
  }
  startedAt = performance.now();
  lastFiles = files;
  clearResults();
  progress.textContent = "";
  readingEvents = [];
  reading.value = 0;
  reading.hidden = true;
  let args;
  try {
    args = argumentsOf(files.length);
  } catch (error) {
    setState("failed", "failed: " + error.message);
    return;
  }
  const names = files.map(f => f.name);
  setState("running", "running varnelix " + args.join(" ") + " on " + names.join(", ") + " …");
  runButton.disabled = true;
  running = true;
  onFinished = message => finished(message, names);
  const payload = [];
  for (const file of files) payload.push({name: file.name, bytes: await file.arrayBuffer()});
  worker.postMessage({files: payload, args}, payload.map(p => p.bytes));
}

fileInput.addEventListener("change", () => start(Array.from(fileInput.files)));
runButton.addEventListener("click", () => start(lastFiles));

// Drag and drop anywhere on the page.
window.addEventListener("dragover", event => {
  event.preventDefault();
  body.classList.add("dragging");
});
window.addEventListener("dragleave", () => body.classList.remove("dragging"));
window.addEventListener("drop", event => {
  event.preventDefault();
  body.classList.remove("dragging");
  start(Array.from(event.dataTransfer.files));
});
