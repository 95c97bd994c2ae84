#pragma once
// A full disk as a write meets it, for as long as the object lives: the
// process may not grow any file past `bytes` (RLIMIT_FSIZE), so a longer
// write fails with EFBIG - whoever runs the test, root included, and without
// mounting anything. SIGXFSZ is ignored meanwhile so the write reports the
// error instead of ending the process.
#include <csignal>
#include <sys/resource.h>

namespace offlinetest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool holds() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool ok_ = false;
};

} // namespace offlinetest
