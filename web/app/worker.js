// Runs varnelix, compiled to WebAssembly, on the files the page hands over.
// Each run is a fresh instance of the module (compiled once), so no state of
// one run reaches the next, and the run is the command line's: the same
// arguments, the files in the module's memory file system, its outputs read
// back from there. Nothing leaves this worker but messages to the page.
"use strict";

importScripts("varnelix.js", "zip.js");

const compiled = WebAssembly.compileStreaming(fetch("varnelix.wasm"));
// From here on the worker needs nothing more from the host.
compiled.then(() => postMessage({type: "ready"}), error => postMessage({type: "unusable", text: String(error)}));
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
        found.push({name, bytes: FS.readFile(path)});
      }
    }
  };
  walk(folder, "");
  found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return found;
}

async function run({files, args}) {
  const inputs = new Set();
  const staged = [];
  for (const file of files) {
    postMessage({type: "progress", text: "reading " + file.name});
    const bytes = new Uint8Array(file.bytes);
    inputs.add(file.name);
    staged.push({name: file.name, bytes});
    if (isGzip(bytes)) {
      postMessage({type: "progress", text: "inflating " + file.name});
      const inflated = await inflate(bytes);
      if (inflated) {
        inputs.add(file.name + ".inflated");
        staged.push({name: file.name + ".inflated", bytes: inflated});
      }
    }
  }
  const module = await compiled;
  const stdout = [], stderr = [];
  let exitStatus = null;
  const instance = await createVarnelix({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then(receive);
      return {};
    },
    print(line) {
      stdout.push(line);
      postMessage({type: "progress", text: line});
    },
    printErr(line) {
      stderr.push(line);
      postMessage({type: "progress", text: line});
    },
    onExit(status) {
      exitStatus = status;
    },
  });
  const FS = instance.FS;
  FS.mkdir(folder);
  for (const file of staged) FS.writeFile(folder + "/" + file.name, file.bytes);
  FS.chdir(folder);
  postMessage({type: "progress", text: "analysing " + files.map(f => f.name).join(", ")});
  const started = performance.now();
  let status;
  try {
    // A name that starts with '-' would be read as an option.
    status = instance.callMain(args.concat(files.map(f => (f.name.startsWith("-") ? "./" : "") + f.name)));
  } catch (error) {
    status = exitStatus !== null ? exitStatus : 70;
    stderr.push("varnelix: " + String(error));
  }
  if (exitStatus !== null) status = exitStatus;
  const seconds = (performance.now() - started) / 1000;
  const outputs = outputsOf(FS, inputs);
  // What this worker fetched, for the page to show that it stayed home.
  const requests = performance.getEntriesByType("resource").map(entry => entry.name);
  postMessage({type: "finished", status, stdout: stdout.join("\n"), stderr: stderr.join("\n"), outputs, seconds,
               requests},
              outputs.map(o => o.bytes.buffer));
}

onmessage = event => {
  run(event.data).catch(error => postMessage({type: "finished", status: 70, stdout: "",
                                              stderr: "varnelix: " + String(error), outputs: [], seconds: 0}));
};
