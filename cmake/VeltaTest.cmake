# velta_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [QT])
#
# Builds one GoogleTest binary and registers its tests with CTest. With QT the
# binary gets a QApplication (offscreen platform) instead of gtest_main.
set(VELTA_LSAN_SUPP ${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
function(velta_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velta_qt_test_main GTest::gmock Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${VELTA_LSAN_SUPP}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
