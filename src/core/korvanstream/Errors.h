// The error kinds moved below every folder of the core; this name stays for older includes.
#pragma once
#include "base/Errors.h"
