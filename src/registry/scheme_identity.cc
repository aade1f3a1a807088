#include "registry/scheme_identity.h"
