// Runs only the tests of one source file of a test program that holds the
// tests of many: --test_file=postgres/reader/test_x.cpp (its path under
// tests/), as each CTest test of the program passes it.
#pragma once

// Takes --test_file out of the arguments and narrows the tests to that
// file's, within any --gtest_filter; call after InitGoogleTest. False (with
// a message on stderr) when the file holds none of the program's tests.
bool selectTestFile(int* argc, char** argv);
