// FileLogger::append_raw with fsync on: how many 80-byte records per second
// go in, and how long one call holds the calling thread.
//
//   bench_filelogger [records] [folder]
//
// The folder (default: a temporary folder in the working directory) decides
// the disk being measured; /tmp may be memory-backed on some machines.
#include "libs/zazarude/log_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <vector>

using zazarude::log_utils::FileLogger;
using Clock = std::chrono::steady_clock;

// Counts the syncs the recorder makes, to show how many records each carried.
static std::atomic<long> g_syncs{0};
extern "C" int fdatasync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    return real(fd);
}

namespace {

struct Run {
    std::vector<double> call_us;
    double loop_s = 0;
    double close_s = 0;
    long syncs = 0;
};

double pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// 79 visible bytes and the line end the recorder adds: 80 bytes a record.
QString record(long i) {
    QString s = QStringLiteral("$loc,org,%1,").arg(i, 8, 10, QLatin1Char('0'));
    while (s.size() < 79)
        s += QLatin1Char('a' + char(s.size() % 26));
    return s;
}

// pace_us == 0: back to back; otherwise one record every pace_us.
Run run(const QString& folder, long n, double pace_us, bool fsync = true) {
    std::vector<QString> recs;
    recs.reserve(size_t(n));
    for (long i = 0; i < n; ++i)
        recs.push_back(record(i));
    FileLogger log(QStringLiteral("BENCH_"), folder, fsync, /*write_header=*/true);
    log.enable();
    for (int i = 0; i < 1000; ++i) // warm the page cache and the syncer
        log.append_raw(recs[size_t(i % n)]);
    log.close();
    log.enable();
    Run r;
    r.call_us.reserve(size_t(n));
    const long syncs0 = g_syncs.load();
    const auto start = Clock::now();
    for (long i = 0; i < n; ++i) {
        if (pace_us > 0) {
            const auto due = start + std::chrono::nanoseconds(long(pace_us * 1000.0 * double(i)));
            while (Clock::now() < due)
                std::this_thread::yield();
        }
        const auto t0 = Clock::now();
        log.append_raw(recs[size_t(i)]);
        const auto t1 = Clock::now();
        r.call_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const auto end = Clock::now();
    log.close();
    const auto closed = Clock::now();
    r.loop_s = std::chrono::duration<double>(end - start).count();
    r.close_s = std::chrono::duration<double>(closed - end).count();
    r.syncs = g_syncs.load() - syncs0;
    QFile::remove(log.current_path());
    return r;
}

void print(const char* title, long n, const Run& r) {
    std::printf("%s\n", title);
    std::printf("  records               %ld x 80 bytes\n", n);
    std::printf("  calling thread        %.0f records/s\n", double(n) / r.loop_s);
    std::printf("  durable (incl. close) %.0f records/s\n", double(n) / (r.loop_s + r.close_s));
    std::printf("  close() waited        %.2f ms\n", r.close_s * 1e3);
    std::printf("  fdatasync calls       %ld (%.1f records each)\n", r.syncs,
                r.syncs ? double(n) / double(r.syncs) : 0.0);
    std::printf("  per call  median %.2f us   p99 %.2f us   p99.9 %.2f us   max %.1f us\n", pct(r.call_us, 0.5),
                pct(r.call_us, 0.99), pct(r.call_us, 0.999), pct(r.call_us, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 200000;
    QTemporaryDir tmp(QDir::current().filePath(QStringLiteral("bench_filelogger-XXXXXX")));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    std::printf("FileLogger.append_raw, fsync on, folder %s\n\n", qPrintable(QDir(folder).absolutePath()));
    print("back to back", n, run(folder, n, 0));
    const long paced = std::min(n, 20000L);
    print("paced, 20,000 records/s", paced, run(folder, paced, 50.0));
    print("for comparison: back to back, fsync off (the write call alone)", n, run(folder, n, 0, false));
    return 0;
}
