# The floors of src/: includes run down only, no include cycle, no folder over
# 25 source files.
find_program(MORLAVI_PYTHON python3)
if(MORLAVI_PYTHON)
  add_test(NAME layout/floors COMMAND ${MORLAVI_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/check_layout.py
                                      ${PROJECT_SOURCE_DIR}/src)
endif()
