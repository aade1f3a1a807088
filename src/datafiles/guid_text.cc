#include "datafiles/guid_text.h"
