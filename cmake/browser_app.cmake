# The browser app: the program compiled with Debian's emscripten into a
# WebAssembly module, run by a static page in a Web Worker (web/app). Built
# by the wasm preset into build-wasm/app, the folder a static host serves.

# nlohmann/json is header-only: Debian's copy, alone on the include path
# (the rest of /usr/include is the host's C library, not emscripten's).
find_path(VARNELIX_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${VARNELIX_JSON_INCLUDE}/nlohmann ${json_include}/nlohmann SYMBOLIC)
target_include_directories(varnelix_core SYSTEM PUBLIC ${json_include})
# No zlib: the page inflates gzip with the browser's DecompressionStream.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/input/byte_source.cpp APPEND PROPERTY COMPILE_DEFINITIONS VARNELIX_ZLIB=0)
# The run reports its errors by exceptions.
target_compile_options(varnelix_core PUBLIC -fwasm-exceptions -mbulk-memory)

set(app_dir ${CMAKE_BINARY_DIR}/app)
add_executable(varnelix src/run/main.cpp)
target_link_libraries(varnelix PRIVATE varnelix_core)
set_target_properties(varnelix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${app_dir} SUFFIX ".js")
# emscripten's JavaScript optimiser needs Debian's acorn (node-acorn), which a
# Node.js not of Debian's packages does not look for.
set_property(TARGET varnelix PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
# A factory the worker calls once a run, each run a fresh instance of the
# compiled module; its files are in memory (MEMFS), and it exits as the
# command line does.
target_link_options(varnelix PRIVATE -fwasm-exceptions -mbulk-memory
  -sMODULARIZE=1 -sEXPORT_NAME=createVarnelix -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sENVIRONMENT=worker -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMAXIMUM_MEMORY=4GB
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS]")

# The page and its scripts, and the viewer from the pinned npm package with
# its licence, copied beside the module.
foreach(f index.html app.js worker.js zip.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/app/${f} ${app_dir}/${f} COPYONLY)
endforeach()
# The structure the worker runs while the page waits for the user, so that
# the user's first run is optimised code (web/app/worker.js).
configure_file(${CMAKE_SOURCE_DIR}/tests/data/complexes/3CRO.pdb ${app_dir}/warm-up.pdb COPYONLY)
if(VARNELIX_WEB_ASSETS)
  configure_file(${VARNELIX_WEB_ASSET_viewer} ${app_dir}/3Dmol-min.js COPYONLY)
  configure_file(${VARNELIX_WEB_ASSET_viewerLicence} ${app_dir}/3Dmol-LICENSE.txt COPYONLY)
else()
  message(FATAL_ERROR "the browser app needs web/node_modules/3dmol (scripts/install-deps installs it)")
endif()
