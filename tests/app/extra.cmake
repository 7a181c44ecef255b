# The start-up test writes the skin kit out of the program's resources, so it
# carries the kit as a resource, the way the program does.
if(TARGET tst_startup)
  set(MORLAVI_TEST_SKIN_RCC ${CMAKE_CURRENT_BINARY_DIR}/qrc_skinkit_startup.cpp)
  add_custom_command(OUTPUT ${MORLAVI_TEST_SKIN_RCC}
    COMMAND Qt6::rcc --no-compress --name skinkit --output ${MORLAVI_TEST_SKIN_RCC}
            ${CMAKE_BINARY_DIR}/skinkit/skinkit.qrc
    DEPENDS SkinH ${CMAKE_BINARY_DIR}/skinkit/skinkit.qrc
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/skinkit
    COMMENT "Embedding the skin kit in the start-up test")
  target_sources(tst_startup PRIVATE ${MORLAVI_TEST_SKIN_RCC})
endif()
