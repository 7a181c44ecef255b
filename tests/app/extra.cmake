# The start-up test writes the skin kit out of the program's resources, so it
# carries the kit as a resource, the way the program does.
morlavi_embed_skin_kit(tst_startup)

# The scaling check runs at twice the size by itself; once more at one and a half.
add_test(NAME app/windows/tst_scaling_1.5 COMMAND tst_scaling ${MORLAVI_TEST_ARGS})
set_tests_properties(app/windows/tst_scaling_1.5 PROPERTIES
  ENVIRONMENT "${MORLAVI_CRASH_ENV};QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5;http_proxy=;https_proxy=;no_proxy=;HTTP_PROXY=;ALL_PROXY=;all_proxy="
  TIMEOUT 300)
