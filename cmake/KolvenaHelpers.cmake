# kolvena_add_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per source folder; its folder's parent (src/) is the include root,
# so headers are included as "core/LumetraUtils.h" or "platform/registry/TRegistry.h".
function(kolvena_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# kolvena_add_test(<source file> LIBS ... [LABELS ...] [TIMEOUT seconds] [OWN_MAIN])
# One test program per test file, named after the file; every case is registered with CTest under its
# own name (a parameterised case names itself, see tests/support/TCaseName.h; its parameter's bytes are
# never part of the name).
# The shared main() prepares the test environment and creates a QCoreApplication; OWN_MAIN tests
# (widgets) bring their own, which must call PrepareTestEnvironment(). GoogleTest's own main would skip
# both, so it is refused.
function(kolvena_add_test source)
  cmake_parse_arguments(ARG "OWN_MAIN" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "gtest_main|gmock_main|GTest::Main")
      message(FATAL_ERROR "${name}: links ${lib}; test programs use the shared test main")
    endif()
  endforeach()
  file(READ ${source} text)
  if(NOT ARG_OWN_MAIN AND text MATCHES "\nint main\\(")
    message(FATAL_ERROR "${name}: defines main() without OWN_MAIN; use the shared test main")
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kolvena_testsupport GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE kolvena_testmain)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
endfunction()
