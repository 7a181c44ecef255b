# Installs the program into a scratch prefix, builds the Debian package and
# unpacks it into a scratch root, and checks the files of both.
add_test(NAME package/install_and_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package/install_and_deb PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# The command line answers without a display.
add_test(NAME package/morlavi_version COMMAND morlavi --version)
set_tests_properties(package/morlavi_version PROPERTIES
  PASS_REGULAR_EXPRESSION "^Morlavi 1\\.0\\.0118\n$" ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;QT_QPA_PLATFORM=")
add_test(NAME package/morlavi_help COMMAND morlavi --help)
set_tests_properties(package/morlavi_help PROPERTIES
  PASS_REGULAR_EXPRESSION "Usage: morlavi \\[options\\].*--version" ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;QT_QPA_PLATFORM=")
