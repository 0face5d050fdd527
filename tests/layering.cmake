# Keeps the engine layer's tests above nothing but the engine layer: no game or app header in
# a platform test, nor in a tests/support header one of them includes. Included, it defines
# mk_check_includes(target sources), which runs the check before `target` is built whenever one
# of the files changes; run with `cmake -P`, it is the check itself.

set(MK_LAYERING_FORBIDDEN "app|flow|shop|board|combat|enemies|presentation")

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  string(REPLACE "|" ";" sources "${SOURCES}")
  set(problems "")
  set(seen "")
  while(sources)
    list(POP_FRONT sources file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^(${MK_LAYERING_FORBIDDEN})/")
        string(APPEND problems "\n  ${file} includes ${header}")
      elseif(header MATCHES "^support/")
        list(APPEND sources "${TESTS_DIR}/${header}")
      endif()
    endforeach()
  endwhile()
  if(problems)
    message(FATAL_ERROR "platform tests may include engine-layer headers only:${problems}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

function(mk_check_includes target sources)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layering.stamp)
  string(REPLACE ";" "|" joined "${sources}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DSOURCES=${joined}" -DTESTS_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/layering.cmake
    DEPENDS ${sources} ${support} ${CMAKE_CURRENT_SOURCE_DIR}/layering.cmake
    COMMENT "Checking that ${target} includes engine-layer headers only"
    VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)
endfunction()
