// The text and file helpers moved to text/; this name stays for older includes.
#pragma once
#include "text/StringList.h"
#include "text/TextFiles.h"
#include "text/TextHelpers.h"
