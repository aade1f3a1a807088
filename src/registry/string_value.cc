#include "registry/string_value.h"
