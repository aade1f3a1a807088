#include "function/function_factory.h"
