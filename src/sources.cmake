# The library's sources and the program's version, shared by the main build
# and the fuzz build.
set(VARNELIX_VERSION "1.0")
set(VARNELIX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/pdb_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/donor_modelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/protein_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/donors/nucleic_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search/neighbour_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search/partners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis/sweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/coordinates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/run.cpp
)
