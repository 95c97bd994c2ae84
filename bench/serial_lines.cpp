// Lines per second from the module's end of a pseudo-terminal through the
// SerialWorker to a slot in the GUI thread, the CPU time that costs, and the
// delay from a line's last byte to its slot.
//   serial_lines [lines]   (default 500000)
#include "libs/zazarude/serialWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zazarude::serialWorker;
using Clock = std::chrono::steady_clock;

namespace {

// Every generated line is padded to this length, so each byte count below is lines × 80. The 79
// characters before the LF must hold the longest "L<i> " or "T<ns> " head.
constexpr int kLineBytes = 80; // including the LF

// Adds user and system time for `who`, seconds plus microseconds. RUSAGE_SELF covers the whole
// process and RUSAGE_THREAD only the calling thread; for example, 1.2 s user plus 0.3 s system
// gives 1.5.
double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Steady-clock nanoseconds. The writer thread and the GUI slot read the same clock in one process,
// so their difference is a delay.
long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Loops because the pty master may take fewer bytes than asked. It returns on a zero or negative
// result without reporting it.
void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

// Counts lines delivered by the worker's signal and quits `loop` once `count` reaches `target`,
// recording when that happened. With `timing` set, it also keeps one delay per line.
class Receiver : public QObject {
    Q_OBJECT
public:
    long long count = 0;
    long long target = 0;
    bool timing = false;
    std::vector<double> delays_us;
    QEventLoop* loop = nullptr;
    Clock::time_point last_at;

public slots:
    // For "T123456 xxx", indexOf(' ') is 7, so mid(1, 6) yields "123456", the writer's stamp.
    void on_line(const QString& s) {
        if (timing) {
            // "T<ns> ...": the writer's clock just before it wrote the line.
            const long long sent = s.mid(1, s.indexOf(QLatin1Char(' ')) - 1).toLongLong();
            delays_us.push_back((now_ns() - sent) / 1000.0);
        }
        // Quits only on exact equality. `target` and `loop` must be set before the first line can
        // arrive.
        if (++count == target) {
            last_at = Clock::now();
            loop->quit();
        }
    }
};

struct Link {
    int master = -1, slave = -1;
    QThread thread;
    SerialWorker* worker = nullptr;
};

// Opens a raw pty and gives the slave's name to a SerialWorker at 921600. It moves the worker to
// the link's thread and starts it when the thread starts. It then blocks in a nested loop until
// `connected` reports the result. Both connections are made before `thread.start()`, so the signal
// cannot come before a receiver exists.
bool open_link(Link& l, Receiver& r) {
    char name[256] = {0};
    termios tio{};
    cfmakeraw(&tio);
    if (openpty(&l.master, &l.slave, name, &tio, nullptr) != 0)
        return false;
    l.worker = new SerialWorker(QString::fromLocal8Bit(name), 921600, std::make_shared<TxQueue>());
    l.worker->moveToThread(&l.thread);
    QObject::connect(&l.thread, &QThread::started, l.worker, &SerialWorker::start);
    QObject::connect(l.worker, &SerialWorker::line_arrived, &r, &Receiver::on_line);
    // Deletes the worker from its own thread once close_link's quit has ended that thread's loop.
    QObject::connect(&l.thread, &QThread::finished, l.worker, &QObject::deleteLater);
    bool up = false;
    QEventLoop wait;
    QObject::connect(l.worker, &SerialWorker::connected, &wait, [&](bool u) {
        up = u;
        wait.quit();
    });
    l.thread.start();
    wait.exec();
    return up;
}

// The pty ends are closed only after the worker's thread has finished.
void close_link(Link& l) {
    l.worker->stop();
    l.thread.quit();
    l.thread.wait();
    ::close(l.master);
    ::close(l.slave);
}

void throughput(long long lines) {
    Receiver r;
    Link l;
    if (!open_link(l, r)) {
        std::fprintf(stderr, "cannot open the link\n");
        return;
    }
    // Pre-built lines, written in large blocks as fast as the terminal takes them.
    std::string block;
    for (int i = 0; i < 1000; ++i) {
        std::string line = "L" + std::to_string(i) + " ";
        // For i = 5, "L5 " is 3 characters, 76 'f' bring it to 79, and the LF makes 80.
        line.append(size_t(kLineBytes - 1) - line.size(), char('a' + i % 26));
        block += line + '\n';
    }
    r.target = lines;
    QEventLoop loop;
    r.loop = &loop;
    std::atomic<double> writer_cpu{0};
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    const auto t0 = Clock::now();
    std::thread writer([&] {
        // Writes whole blocks of 1000 lines from the block's start; 2500 lines go as 1000, 1000,
        // then 500 (L0–L499).
        for (long long sent = 0; sent < lines; sent += 1000) {
            const long long n = std::min<long long>(1000, lines - sent);
            write_all(l.master, block.data(), size_t(n) * kLineBytes);
        }
        // Read only after join. Subtracting it from the process total leaves the CPU of the
        // worker, the GUI thread and anything else in the process.
        writer_cpu = cpu_seconds(RUSAGE_THREAD);
    });
    loop.exec();
    writer.join();
    // The time runs to the slot of the last line, not to the end of writing.
    const double secs = std::chrono::duration<double>(r.last_at - t0).count();
    const double cpu = cpu_seconds(RUSAGE_SELF) - cpu0 - writer_cpu;
    std::printf("throughput: %lld lines of %d bytes in %.3f s = %.0f lines/s (%.1f MB/s)\n", lines, kLineBytes, secs,
                lines / secs, lines * double(kLineBytes) / secs / 1e6);
    std::printf("cpu (worker + GUI thread): %.3f s = %.2f us per line, %.0f%% of one core\n", cpu, cpu / lines * 1e6,
                cpu / secs * 100);
    close_link(l);
}

void latency(int rate, int lines) {
    Receiver r;
    Link l;
    if (!open_link(l, r)) {
        std::fprintf(stderr, "cannot open the link\n");
        return;
    }
    r.timing = true;
    r.target = lines;
    r.delays_us.reserve(size_t(lines));
    QEventLoop loop;
    r.loop = &loop;
    std::thread writer([&] {
        // Sleeps until an absolute schedule, so late wake-ups do not add up; 20000 lines/s gives a
        // 50,000 ns step.
        const auto step = std::chrono::nanoseconds(1000000000LL / rate);
        auto due = Clock::now();
        for (int i = 0; i < lines; ++i) {
            std::this_thread::sleep_until(due);
            due += step;
            char head[64];
            // The stamp is taken just before the write, so each delay includes the pty, the worker
            // and the queued delivery to the slot.
            int h = std::snprintf(head, sizeof head, "T%lld ", now_ns());
            std::string line(head, size_t(h));
            line.append(size_t(kLineBytes - 1) - line.size(), 'x');
            line += '\n';
            write_all(l.master, line.data(), line.size());
        }
    });
    loop.exec();
    writer.join();
    auto& d = r.delays_us;
    std::sort(d.begin(), d.end());
    // With 3000 lines, the median is d[1500] and p99 is d[2970].
    std::printf("latency at %d lines/s (%d lines): median %.0f us, p99 %.0f us, max %.0f us\n", rate, lines,
                d[d.size() / 2], d[size_t(d.size() * 0.99)], d.back());
    close_link(l);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long long lines = argc > 1 ? std::atoll(argv[1]) : 500000;
    throughput(lines);
    // Each run opens and closes its own link and Receiver.
    latency(1000, 3000);
    latency(20000, 40000);
    return 0;
}

#include "serial_lines.moc"
