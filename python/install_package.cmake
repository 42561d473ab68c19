# Installs the Python package (cmake --install, cpack): run with
# VARNELIX_PYTHON (the interpreter), VARNELIX_PYTHON_SITE_SCRIPT,
# VARNELIX_PYTHON_PACKAGE_DIR (empty: asked of the interpreter) and
# VARNELIX_PYTHON_FILES set.
set(site "${VARNELIX_PYTHON_PACKAGE_DIR}")
if(site STREQUAL "")
  execute_process(COMMAND "${VARNELIX_PYTHON}" "${VARNELIX_PYTHON_SITE_SCRIPT}" "${CMAKE_INSTALL_PREFIX}"
                  OUTPUT_VARIABLE site OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR site STREQUAL "")
    message(FATAL_ERROR "${VARNELIX_PYTHON} could not tell where its packages go under ${CMAKE_INSTALL_PREFIX}")
  endif()
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${site}/varnelix" TYPE FILE FILES ${VARNELIX_PYTHON_FILES})
