#include "libs/dodaz/guarded.h"

#include <cstdio>
#include <typeinfo>

namespace dodaz {

void report_failure(const char* where, const std::exception* e) {
    if (e)
        std::fprintf(stderr, "Traceback: %s failed: %s: %s\n", where, typeid(*e).name(), e->what());
    else
        std::fprintf(stderr, "Traceback: %s failed: unknown error\n", where);
    std::fflush(stderr);
}

} // namespace dodaz
