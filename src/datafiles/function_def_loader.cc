#include "datafiles/function_def_loader.h"
