#!/bin/sh
# Builds the browser app with the wasm preset (into build-wasm/app of the
# source tree) for the app.* checks; skipped (77) without emscripten.
cd "$(dirname "$0")/../.." || exit 1
if ! command -v emcc >/dev/null 2>&1; then
  echo "skipped: emscripten is missing (scripts/install-deps installs it)"
  exit 77
fi
cmake --preset wasm >/dev/null && cmake --build --preset wasm
