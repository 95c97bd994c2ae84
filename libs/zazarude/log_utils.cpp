#include "libs/zazarude/log_utils.h"
// Implementation pending.
