#include "function/switch_power_status_function.h"
