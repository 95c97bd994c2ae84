#pragma once
// The process's resident memory as the kernel counts it: the current set
// (VmRSS) and its high-water mark since start (VmHWM), in KiB; -1 where
// /proc is not there.
#include <QByteArray>
#include <QFile>

namespace benchmem {

inline long status_kib(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long peak_kib() {
    return status_kib("VmHWM:");
}
inline long rss_kib() {
    return status_kib("VmRSS:");
}

} // namespace benchmem
