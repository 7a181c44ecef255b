# The real program in a real X window, driven like a user would.
find_program(MORLAVI_XVFB Xvfb)
find_program(MORLAVI_XDOTOOL xdotool)
find_program(MORLAVI_PYTHON python3)
if(MORLAVI_XVFB AND MORLAVI_XDOTOOL AND MORLAVI_PYTHON)
  add_test(NAME e2e/morlavi_under_xvfb
    COMMAND ${MORLAVI_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/e2e_test.py
            $<TARGET_FILE:morlavi> $<TARGET_FILE:morlavi-sample-engines> ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e/morlavi_under_xvfb PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
else()
  message(WARNING "Xvfb, xdotool or python3 missing: the end-to-end test is left out")
endif()
