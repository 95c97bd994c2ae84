#pragma once
// A failure must not cross Qt's event loop. Where Qt calls into our code
// (slots, timer callbacks, event filters) the body runs through guarded():
// an exception ends that one action, one report goes to stderr, and what was
// done before the throw stays done.
#include <exception>
#include <utility>

namespace dodaz {

void report_failure(const char* where, const std::exception* e);

template <class F>
void guarded(const char* where, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (const std::exception& e) {
        report_failure(where, &e);
    } catch (...) {
        report_failure(where, nullptr);
    }
}

} // namespace dodaz
