/*
 * Writes the one-line stderr report that guarded() emits for a failed action, naming the demangled
 * exception type and its message, or an unknown error when the thrown value is no std::exception.
 */
#include "libs/dodaz/guarded.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

namespace dodaz {

namespace {

// "std::runtime_error" reads better in a report than "St13runtime_error".
std::string type_name(const std::exception& e) {
    const char* raw = typeid(e).name();
    int status = 0;
    // The demangled name is malloc-allocated, hence std::free; on failure nice is null, status
    // nonzero, and the raw name is used.
    char* nice = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string out = (status == 0 && nice) ? nice : raw;
    std::free(nice);
    return out;
}

} // namespace

void report_failure(const char* where, const std::exception* e) {
    if (e)
        std::fprintf(stderr, "Traceback: %s failed: %s: %s\n", where, type_name(*e).c_str(), e->what());
    else
        std::fprintf(stderr, "Traceback: %s failed: unknown error\n", where);
    std::fflush(stderr);
}

} // namespace dodaz
