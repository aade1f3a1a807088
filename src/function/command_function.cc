#include "function/command_function.h"
