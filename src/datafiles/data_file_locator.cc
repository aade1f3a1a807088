#include "datafiles/data_file_locator.h"
