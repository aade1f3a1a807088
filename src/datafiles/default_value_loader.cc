#include "datafiles/default_value_loader.h"
