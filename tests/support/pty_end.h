#pragma once
// The tool's end of the simulated module's pseudo-terminal, read and written
// with plain POSIX calls, for tests that talk to the module without the tool.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

class PtyEnd {
public:
    explicit PtyEnd(const QString& path) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~PtyEnd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(const QByteArray& b) {
        const char* p = b.constData();
        qsizetype left = b.size();
        while (left > 0) {
            const ssize_t w = ::write(fd_, p, size_t(left));
            if (w > 0) {
                p += w;
                left -= w;
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }
    // Next line (without its end), or nothing when none comes within timeout_ms.
    std::optional<QString> line(int timeout_ms) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            if (const qsizetype nl = buf_.indexOf('\n'); nl >= 0) {
                QByteArray l = buf_.left(nl);
                buf_.remove(0, nl + 1);
                if (l.endsWith('\r'))
                    l.chop(1);
                return QString::fromUtf8(l);
            }
            const qint64 left = timeout_ms - t.elapsed();
            if (left <= 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) > 0) {
                char b[65536];
                const ssize_t r = ::read(fd_, b, sizeof b);
                if (r > 0)
                    buf_.append(b, r);
            }
        }
    }

private:
    int fd_ = -1;
    QByteArray buf_;
};

} // namespace testsupport
