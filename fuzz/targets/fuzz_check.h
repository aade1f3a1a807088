// The one way a fuzz target reports a broken promise: print where, abort.
#ifndef DEZODI_FUZZ_TARGETS_FUZZ_CHECK_H_
#define DEZODI_FUZZ_TARGETS_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

// The loop makes the macro one statement, so it can be the body of an unbraced if or for. The
// condition is evaluated once, so it may hold calls with effects, and unlike assert it stays
// active under NDEBUG.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

#endif  // DEZODI_FUZZ_TARGETS_FUZZ_CHECK_H_
