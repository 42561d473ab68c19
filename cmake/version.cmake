# Writes ${VARNELIX_GENERATED}/varnelix_version.hpp from src/version.hpp.in:
# PROJECT_VERSION, the build date where SOURCE_DATE_EPOCH gives one, and
# THIRD_PARTY.md as a C string.
set(VARNELIX_BUILD_DATE "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP VARNELIX_BUILD_DATE "%Y-%m-%d" UTC)
endif()
file(READ ${CMAKE_CURRENT_LIST_DIR}/../THIRD_PARTY.md notices)
string(REPLACE "\\" "\\\\" notices "${notices}")
string(REPLACE "\"" "\\\"" notices "${notices}")
# One line of the text a line of the macro.
string(REPLACE "\n" "\\n\" \\\n    \"" notices "${notices}")
set(VARNELIX_THIRD_PARTY "\"${notices}\"")
set(VARNELIX_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/version.hpp.in ${VARNELIX_GENERATED}/varnelix_version.hpp @ONLY)
