# The library's sources, shared by the main build and the fuzz build. The
# version is project(varnelix VERSION ...) of the top CMakeLists.txt.
set(VARNELIX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/charconv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/escape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chemistry/residues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/atoms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/pdb_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/mmcif_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/read_structure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/donor_modelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/protein_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/nucleic_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/input_hydrogens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search/neighbour_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search/partners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/sweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/protonation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/flips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/polar_hydrogens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/base_pairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/clashes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/water.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/interface_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_pairing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_strands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_stretches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_secondary_structure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_lanes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/derived/map_router.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/coordinates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/protonated.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/json_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/visual.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/interface_svg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/web_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/model_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/notes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/analyse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library/signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/byte_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/cif_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input/cif_atom_site.cpp
)

# The HTML report's templates and 3-D viewer are read into the program at
# build time (scripts/install-deps puts the viewer in web/node_modules);
# without them the program is built without the HTML report.
# VARNELIX_WEB_DIR may name another folder (an empty one builds without the
# report, as without npm).
if(NOT VARNELIX_WEB_DIR)
  set(VARNELIX_WEB_DIR ${CMAKE_CURRENT_LIST_DIR}/../web)
endif()
get_filename_component(VARNELIX_WEB_DIR ${VARNELIX_WEB_DIR} ABSOLUTE)
# The files are those of output/web_assets.def, which the C++ reads too:
# VARNELIX_WEB_ASSET_<name> is the path of each, VARNELIX_WEB_FILES all.
set(web_asset_list ${CMAKE_CURRENT_LIST_DIR}/output/web_assets.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_asset_list})
file(STRINGS ${web_asset_list} web_asset_lines REGEX "^VARNELIX_WEB_ASSET\\(")
set(VARNELIX_WEB_NAMES "")
set(VARNELIX_WEB_FILES "")
foreach(line ${web_asset_lines})
  if(NOT line MATCHES "^VARNELIX_WEB_ASSET\\(([A-Za-z]+), \"([^\"]+)\"\\)$")
    message(FATAL_ERROR "output/web_assets.def: cannot read the line: ${line}")
  endif()
  list(APPEND VARNELIX_WEB_NAMES ${CMAKE_MATCH_1})
  set(VARNELIX_WEB_ASSET_${CMAKE_MATCH_1} ${VARNELIX_WEB_DIR}/${CMAKE_MATCH_2})
  list(APPEND VARNELIX_WEB_FILES ${VARNELIX_WEB_DIR}/${CMAKE_MATCH_2})
endforeach()
set(VARNELIX_WEB_ASSETS 1)
foreach(f ${VARNELIX_WEB_FILES})
  if(NOT EXISTS ${f})
    set(VARNELIX_WEB_ASSETS 0)
  endif()
endforeach()
if(NOT VARNELIX_WEB_ASSETS)
  message(STATUS "web/node_modules/3dmol missing: varnelix is built without the HTML report (scripts/install-deps installs it)")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/output/web_assets.cpp PROPERTIES
  COMPILE_DEFINITIONS "VARNELIX_WEB_ASSETS=${VARNELIX_WEB_ASSETS};VARNELIX_WEB_DIR=\"${VARNELIX_WEB_DIR}\"")
if(VARNELIX_WEB_ASSETS)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/output/web_assets.cpp PROPERTIES
    OBJECT_DEPENDS "${VARNELIX_WEB_FILES}")
  # Where the assembler cannot take the files whole (.incbin is ELF's), they
  # are written into C arrays when the build is configured, which a change
  # of any of them makes again.
  if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(arrays "")
    foreach(name ${VARNELIX_WEB_NAMES})
      file(READ ${VARNELIX_WEB_ASSET_${name}} hex HEX)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
      string(APPEND arrays "static const unsigned char varnelix_web_${name}[] = {${hex}0};\n")
    endforeach()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated/web_assets_data.inc "${arrays}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARNELIX_WEB_FILES})
    set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/output/web_assets.cpp APPEND PROPERTY
      COMPILE_DEFINITIONS "VARNELIX_WEB_ARRAYS=1")
  endif()
endif()
