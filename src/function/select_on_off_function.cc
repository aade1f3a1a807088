#include "function/select_on_off_function.h"
