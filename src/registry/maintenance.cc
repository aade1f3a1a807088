#include "registry/maintenance.h"
