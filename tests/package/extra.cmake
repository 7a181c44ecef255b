# Installs the program into a scratch prefix, builds the Debian package and
# unpacks it into a scratch root, and checks the files of both.
add_test(NAME package/install_and_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package/install_and_deb PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
