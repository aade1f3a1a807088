// Prints the number of functions the installed library loads from the data
// installed beside it.
#include <cstdio>

#include "dezodi/dezodi.h"

int main() {
  InitDEZODI();
  std::printf("%d functions\n", static_cast<int>(ZEL_func_GetFunctionCount()));
  return 0;
}
