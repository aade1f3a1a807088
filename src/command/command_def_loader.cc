#include "command/command_def_loader.h"
