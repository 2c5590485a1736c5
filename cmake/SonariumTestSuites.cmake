# Run by ctest for one test program (program, programName, workingFolder and environment are set by the file that
# includes this one): one ctest test a suite, named program.suite, with the suite's test count as its cost so that
# the largest suites start first.
if(NOT EXISTS "${program}")
    add_test("${programName}.NotBuilt" "${program}")
    return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${workingFolder}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    # A program that cannot list its tests fails as one test rather than vanishing from the run.
    add_test("${programName}.ListsItsTests" "${program}" --gtest_list_tests)
    return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("count_${suite}" 0)
    elseif(suite AND (line MATCHES "^  [^ ]"))
        math(EXPR "count_${suite}" "${count_${suite}} + 1")
    endif()
endforeach()

foreach(suite IN LISTS suites)
    set(test "${programName}.${suite}")
    add_test("${test}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${test}" PROPERTIES
        WORKING_DIRECTORY "${workingFolder}"
        ENVIRONMENT "${environment}"
        COST "${count_${suite}}")
endforeach()
