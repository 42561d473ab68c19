// Runs varnelix, compiled to WebAssembly, on the files the page hands over.
// Each run is a fresh instance of the module (compiled once), so no state of
// one run reaches the next, and the run is the command line's: the same
// arguments, the files in the module's memory file system, its outputs read
// back from there. Nothing leaves this worker but messages to the page.
"use strict";

importScripts("varnelix.js");

const compiled = WebAssembly.compileStreaming(fetch("varnelix.wasm"));
const folder = "/structures";

// gzip by its first two bytes, as the program tells it.
function isGzip(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
}

// The browser's own inflater; null when the stream is corrupt or truncated
// (the program then reports it, naming the file).
async function inflate(bytes) {
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (error) {
    return null;
  }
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
    status = instance.callMain(args.concat(files.map(f => f.name)));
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
