# Every play script under data/scripts is a test case of its own: it runs the real game headless
# on fresh progress and passes when the run ends as the script says. A script that must fail has a
# .expect file beside it naming its failures; one with a NAME.restart script beside it goes on
# with that script as a new run on the same data folder. See run_script.cmake. New scenarios
# need no C++.
file(GLOB MK_PLAY_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/scripts/*.txt)
foreach(script ${MK_PLAY_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(dir ${script} DIRECTORY)
  set(expect "")
  if(EXISTS ${dir}/${name}.expect)
    set(expect ${dir}/${name}.expect)
  endif()
  set(restart "")
  if(EXISTS ${dir}/${name}.restart)
    set(restart ${dir}/${name}.restart)
  endif()
  add_test(NAME script.${name}
    COMMAND ${CMAKE_COMMAND}
      -DMK_BINARY=$<TARGET_FILE:mergekeep>
      -DSCRIPT=${script}
      -DEXPECT=${expect}
      -DRESTART=${restart}
      -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/script-runs/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_script.cmake)
  set_tests_properties(script.${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:intercept_tls_get_addr=0;MESA_SHADER_CACHE_DISABLE=true")
endforeach()
