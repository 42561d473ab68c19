# The library's sources, shared by the main build and the fuzz build.
set(VARNELIX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/pdb_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structure/storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nucleic/search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nucleic/distcal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protein/sweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output/coordinates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/run.cpp
)
