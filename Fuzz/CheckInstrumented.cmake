# cmake -DOBJDUMP=... -DARCHIVES="a;b" -P CheckInstrumented.cmake
# Fails unless every object of each library a harness links carries the fuzzer's coverage
# counters: a library built without them gives the fuzzer no feedback from the code it is
# meant to explore.
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND "${OBJDUMP}" -h "${archive}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${archive}")
  endif()
  # objdump names each member ("x.o:     file format ...") before its sections.
  string(REGEX MATCHALL "[^\n]+:[ \t]+file format" members "${sections}")
  string(REGEX MATCHALL "__sancov_cntrs" counters "${sections}")
  list(LENGTH members memberCount)
  list(LENGTH counters counterCount)
  if(memberCount EQUAL 0 OR counterCount LESS memberCount)
    message(FATAL_ERROR "${archive}: ${counterCount} of ${memberCount} objects carry coverage counters")
  endif()
  message(STATUS "${archive}: all ${memberCount} objects instrumented")
endforeach()
