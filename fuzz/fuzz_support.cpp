/*
 * Prints the failed check's text to stderr and aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

void FuzzFail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
