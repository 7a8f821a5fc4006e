# Writes the test suites of a GoogleTest binary to a file, a name a line;
# run after each link of the binary.  Usage: cmake -DBIN=... -DOUT=... -P
execute_process(COMMAND ${BIN} --gtest_list_tests OUTPUT_VARIABLE listing
                RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BIN} --gtest_list_tests failed: ${status}")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z_0-9/]+\\." suites "${listing}")
list(TRANSFORM suites REPLACE "^\n?([^.]+)\\.$" "\\1")
list(JOIN suites "\n" text)
file(WRITE ${OUT}.new "${text}\n")
file(RENAME ${OUT}.new ${OUT})
