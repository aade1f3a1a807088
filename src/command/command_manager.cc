#include "command/command_manager.h"
