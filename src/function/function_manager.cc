#include "function/function_manager.h"
