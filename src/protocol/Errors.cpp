#include "protocol/Errors.h"
