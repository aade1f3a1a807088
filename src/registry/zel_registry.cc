#include "registry/zel_registry.h"
