// Runs varnelix, compiled to WebAssembly, on the files the page hands over.
// Each run is a fresh instance of the module (compiled once), so no state of
// one run reaches the next, and the run is the command line's: the same
// arguments, the files in the module's memory file system, its outputs read
// back from there. Nothing leaves this worker but messages to the page.
"use strict";

importScripts("varnelix.js", "zip.js");

const compiled = WebAssembly.compileStreaming(fetch("varnelix.wasm"));
const warmUpInput = fetch("warm-up.pdb").then(response => response.arrayBuffer());
// The warm-up writes every output, so that the writers' code is optimised too.
const warmUpArguments = ["--water", "--tsv", "--json", "--svg", "--html", "--pymol", "--batch"];
// The browser optimises a function once it has run long enough in one
// instance: a batch of copies runs the structure's code that long.
const warmUpCopies = 4;
const warmUpRuns = 6;
const folder = "/structures";

// gzip by its first two bytes, as the program tells it.
function isGzip(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
}

async function decompressed(bytes, format) {
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (error) {
    return null;
  }
}

// Where the deflate data of the gzip member at `at` begins; -1 for no header.
function memberBody(bytes, at) {
  if (bytes.length < at + 10 || bytes[at] !== 0x1f || bytes[at + 1] !== 0x8b || bytes[at + 2] !== 8) return -1;
  const flags = bytes[at + 3];
  let p = at + 10;
  if (flags & 4) p += 2 + (bytes[p] | (bytes[p + 1] << 8));  // extra field
  for (const bit of [8, 16]) {                               // name, comment
    if (flags & bit) {
      while (p < bytes.length && bytes[p] !== 0) p++;
      p++;
    }
  }
  if (flags & 2) p += 2;                                     // header CRC
  return p <= bytes.length ? p : -1;
}

// Members one after another, as gzip reads them (the browser's stream takes
// one): each member's deflate data ends where its 8-byte trailer (CRC-32 and
// size of what it holds) is followed by another member, zero padding or the
// end; each place so marked is tried in turn, and the trailer must agree.
async function inflateMembers(bytes) {
  let last = bytes.length;
  while (last > 0 && bytes[last - 1] === 0) last--;
  const ends = [];
  for (let q = 0; q + 1 < last; q++) {
    if (bytes[q] === 0x1f && bytes[q + 1] === 0x8b) ends.push(q - 8);
  }
  // The last trailer ends where the zero bytes begin, or in them: its own
  // last bytes may be zero.
  for (let end = Math.max(last - 8, 0); end <= Math.min(last, bytes.length - 8); end++) ends.push(end);
  const parts = [];
  let at = 0, total = 0;
  while (at < last) {
    const body = memberBody(bytes, at);
    if (body < 0) return null;
    let member = null;
    for (const end of ends) {
      if (end < body) continue;
      const out = await decompressed(bytes.subarray(body, end), "deflate-raw");
      const trailer = new DataView(bytes.buffer, bytes.byteOffset + end, 8);
      if (out && crc32(out) === trailer.getUint32(0, true) && out.length % 0x100000000 === trailer.getUint32(4, true)) {
        member = {out, next: end + 8};
        break;
      }
    }
    if (!member) return null;
    parts.push(member.out);
    total += member.out.length;
    at = member.next;
  }
  const whole = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    whole.set(part, offset);
    offset += part.length;
  }
  return whole;
}

// The browser's own inflater; null when the stream is corrupt or truncated
// (the program then reports it, naming the file).
async function inflate(bytes) {
  return (await decompressed(bytes, "gzip")) || inflateMembers(bytes);
}

// Every file under the folder but the inputs, by its path inside it.
function outputsOf(FS, inputs) {
  const found = [];
  const walk = (dir, prefix) => {
    for (const entry of FS.readdir(dir)) {
      if (entry === "." || entry === "..") continue;
      const path = dir + "/" + entry;
      const name = prefix + entry;
      if (FS.isDir(FS.stat(path).mode)) {
        walk(path, name + "/");
      } else if (!inputs.has(name)) {
        // The file's own bytes, not a copy: the instance ends with the run,
        // and its file system holds a copy of what it wrote, never a view of
        // the module's memory.
        const node = FS.lookupPath(path).node;
        const bytes = node.contents instanceof Uint8Array ? node.contents.subarray(0, node.usedBytes)
                                                           : FS.readFile(path);
        found.push({name, bytes});
      }
    }
  };
  walk(folder, "");
  found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return found;
}

function typeOf(name) {
  if (name.endsWith(".html")) return "text/html";
  if (name.endsWith(".svg")) return "image/svg+xml";
  if (name.endsWith(".json")) return "application/json";
  return "text/plain";
}

// A fresh instance of the module, its standard output and error going to
// the run that takes it.
async function newInstance(module) {
  const run = {stdout: [], stderr: [], report: () => {}, exitStatus: null};
  const instance = await createVarnelix({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then(receive);
      return {};
    },
    print(line) {
      run.stdout.push(line);
      run.report(line);
    },
    printErr(line) {
      run.stderr.push(line);
      run.report(line);
    },
    onExit(status) {
      run.exitStatus = status;
    },
  });
  return {instance, run};
}

// The instance the next run takes, made while the worker waits: every run
// has one of its own, never used before.
let spare = null;

// One run of the program's main on `names` in a fresh instance: the `staged`
// files written into its memory file system, every file it wrote but those
// read back. `report(line)` gets its standard output and error as they are
// written, `reading(read)` the bytes it has read so far of the staged files
// marked `counted` (those it reads whole).
async function execute(module, {names, staged}, args, report, reading) {
  const made = spare || newInstance(module);
  spare = null;
  const {instance, run} = await made;
  run.report = report;
  const FS = instance.FS;
  FS.mkdir(folder);
  let read = 0;
  for (const file of staged) {
    const path = folder + "/" + file.name;
    FS.writeFile(path, file.bytes);
    if (!file.counted) continue;
    // Every read of an input by the program, counted as it happens: the
    // node's operations are copied to each file opened on it.
    const node = FS.lookupPath(path).node;
    const operations = node.stream_ops;
    node.stream_ops = Object.assign({}, operations, {
      read(stream, buffer, offset, length, position) {
        const got = operations.read(stream, buffer, offset, length, position);
        if (got > 0) {
          read += got;
          reading(read);
        }
        return got;
      },
    });
  }
  FS.chdir(folder);
  const started = performance.now();
  let status;
  try {
    // A name that starts with '-' would be read as an option.
    status = instance.callMain(args.concat(names.map(name => (name.startsWith("-") ? "./" : "") + name)));
  } catch (error) {
    status = run.exitStatus !== null ? run.exitStatus : 70;
    run.stderr.push("varnelix: " + String(error));
  }
  if (run.exitStatus !== null) status = run.exitStatus;
  const seconds = (performance.now() - started) / 1000;
  const outputs = outputsOf(FS, new Set(staged.map(f => f.name)));
  // The outputs' bytes copied once, into the zip (made here, by code the
  // warm-up has made fast); each output the page links is a slice of it.
  const zip = storedZip(outputs);
  for (const output of outputs) {
    output.blob = zip.slice(output.at, output.at + output.bytes.length, typeOf(output.name));
  }
  return {status, stdout: run.stdout.join("\n"), stderr: run.stderr.join("\n"), outputs, zip, seconds};
}

// Runs of a small structure while the page waits for the user: the browser
// compiles each function of a module when it is first called and optimises
// it only once it has run a while, so the user's first run would otherwise
// pay for both. Each run is a fresh instance, but the optimised code is the
// module's and serves every later instance. Ends when a run is no faster
// than the one before. A warm-up that cannot run leaves the module usable.
async function warmUp(module) {
  try {
    const bytes = new Uint8Array(await warmUpInput);
    const names = Array.from({length: warmUpCopies}, (_, k) => "warm-up-" + (k + 1) + ".pdb");
    const job = {names, staged: names.map(name => ({name, bytes}))};
    let previous = Infinity;
    for (let k = 0; k < warmUpRuns; k++) {
      const result = await execute(module, job, warmUpArguments, () => {}, () => {});
      if (result.status !== 0 || result.seconds > 0.95 * previous) break;
      previous = result.seconds;
    }
  } catch (error) {
    // Not needed for a run: only its first would be slower.
  }
}

// From here on the worker needs nothing more from the host.
const prepared = compiled.then(async module => {
  const started = performance.now();
  await warmUp(module);
  spare = newInstance(module);
  postMessage({type: "ready", warmUpSeconds: (performance.now() - started) / 1000});
  return module;
}, error => {
  postMessage({type: "unusable", text: String(error)});
  throw error;
});

async function run({files, args}) {
  const staged = [];
  for (const file of files) {
    postMessage({type: "progress", text: "reading " + file.name});
    const bytes = new Uint8Array(file.bytes);
    if (isGzip(bytes)) {
      // The program reads the first block of the gzip file, then the
      // inflated bytes whole.
      staged.push({name: file.name, bytes, counted: false});
      postMessage({type: "progress", text: "inflating " + file.name});
      const inflated = await inflate(bytes);
      if (inflated) staged.push({name: file.name + ".inflated", bytes: inflated, counted: true});
    } else {
      staged.push({name: file.name, bytes, counted: true});
    }
  }
  const module = await prepared;
  const total = staged.reduce((sum, file) => sum + (file.counted ? file.bytes.length : 0), 0);
  let shown = -1;
  const reading = read => {
    // A message a percent at most, the last at the end: few messages.
    read = Math.min(read, total);
    const step = Math.floor((100 * read) / total);
    if (step > shown) {
      shown = step;
      postMessage({type: "reading", read, total});
    }
  };
  postMessage({type: "progress", text: "analysing " + files.map(f => f.name).join(", ")});
  const result = await execute(module, {names: files.map(f => f.name), staged}, args,
                               line => postMessage({type: "progress", text: line}), reading);
  // What this worker fetched, for the page to show that it stayed home.
  const requests = performance.getEntriesByType("resource").map(entry => entry.name);
  postMessage(Object.assign({type: "finished", requests}, result),
              Array.from(new Set(result.outputs.map(o => o.bytes.buffer))));
  spare = newInstance(module);
}

onmessage = event => {
  run(event.data).catch(error => postMessage({type: "finished", status: 70, stdout: "",
                                              stderr: "varnelix: " + String(error), outputs: [], seconds: 0}));
};
