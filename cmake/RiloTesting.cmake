# Helpers that turn a tests folder into GoogleTest programs registered with CTest,
# and a bench folder into Google Benchmark programs.

# One test program per subfolder of DIR (DIR/<module>/*_test.cpp -> <prefix>_<module>_tests).
# Both globs are checked at every build, so a new module folder or test file needs no manual
# cmake run.
function(rilo_add_test_folders prefix dir)
  file(GLOB modules LIST_DIRECTORIES true CONFIGURE_DEPENDS "${dir}/*")
  foreach(module_dir ${modules})
    if(NOT IS_DIRECTORY ${module_dir})
      continue()
    endif()
    get_filename_component(module ${module_dir} NAME)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${module_dir}/*_test.cpp")
    if(NOT sources)
      continue()
    endif()
    set(target ${prefix}_${module}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE RILO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
  endforeach()
endfunction()

# Every DIR/*_probe.cpp becomes a small program that a Node.js oracle script
# (tests/oracle/<name>_oracle.mjs) drives and checks against independent implementations.
function(rilo_add_oracle_probes dir)
  file(GLOB probes CONFIGURE_DEPENDS "${dir}/*_probe.cpp")
  foreach(probe ${probes})
    get_filename_component(name ${probe} NAME_WE)
    string(REGEX REPLACE "_probe$" "" base ${name})
    add_executable(${name} ${probe})
    target_link_libraries(${name} PRIVATE ${ARGN})
    set(script "${CMAKE_SOURCE_DIR}/tests/oracle/${base}_oracle.mjs")
    # scripts/node picks the Node.js at test time, so a newer one installed later is used.
    add_test(NAME oracle_${base}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/node --test-reporter=dot --test ${script})
    set_tests_properties(oracle_${base} PROPERTIES LABELS oracle
      ENVIRONMENT "RILO_PROBE=$<TARGET_FILE:${name}>")
  endforeach()
endfunction()

# Every DIR/*_bench.cpp becomes one Google Benchmark program.
function(rilo_add_benchmarks dir)
  file(GLOB benches CONFIGURE_DEPENDS "${dir}/*_bench.cpp")
  foreach(bench ${benches})
    get_filename_component(name ${bench} NAME_WE)
    add_executable(${name} ${bench})
    target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()
