// Location log to tables: MB of log converted per second and the process's
// peak memory while converting, for a log of the given size, against a short
// Python script with the csv module doing the same conversion.
//
//   bench_log_to_csv [MB, default 1024] [folder, default: a temporary folder here] [--no-python]
//
// The log holds both APs, "org" and "asmt" lines, frames without result and
// a comment header, as the recorder writes them. Peak memory is the resident
// high-water mark (VmHWM) reset just before the conversion.
#include "libs/zazarude/parseTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A Python reference: the same two tables, rows by frame runs, every column
// of both APs, streamed with csv.writer.
const char* kPython = R"PY(
import csv, math, re, sys, time
LINE = re.compile(r'^\[LOC2D\]\s+ap([01])\s+(org|asmt|-)\s+fn=(\d+)\s+raw=(\d+)(.*?)\s*clst=(\d+)(.*)$')
GROUP = re.compile(r'\(([^)]*)\)')
RAW = ['raw_x', 'raw_z', 'raw_r', 'raw_pow_r', 'raw_a']
CLST = ['clst_x', 'clst_z', 'clst_r', 'clst_a']
cols = ['frame'] + ['ap%d_%s%d' % (a, n, i) for a in (0, 1) for i in range(3) for n in RAW + CLST]
def num(t):
    t = t.strip()
    return float(t) if t else None
def ang(x, z):
    return '' if x is None or z is None else repr(math.degrees(math.atan2(x, z)))
def cell(v):
    return '' if v is None else repr(v)
def fill(row, ap, groups, n, names):
    for i, g in enumerate(groups[:min(n, 3)]):
        v = [num(t) for t in g.split(',')] + [None] * 4
        pre = 'ap%s_' % ap
        row[pre + names[0] + str(i)] = cell(v[0])
        row[pre + names[1] + str(i)] = cell(v[1])
        row[pre + names[2] + str(i)] = cell(v[2])
        if len(names) == 5:
            row[pre + 'raw_pow_r' + str(i)] = cell(v[3])
        row[pre + names[-1] + str(i)] = ang(v[0], v[1])
t0 = time.time()
outs = {k: open(sys.argv[2] + k + '.csv', 'w', newline='') for k in ('', '_asmt')}
writers = {k: csv.DictWriter(f, cols, lineterminator='\n') for k, f in outs.items()}
for w in writers.values():
    w.writeheader()
open_rows = {'': None, '_asmt': None}
with open(sys.argv[1], encoding='utf-8') as f:
    for line in f:
        m = LINE.match(line.rstrip('\r\n'))
        if not m or m.group(2) == '-':
            continue
        k = '' if m.group(2) == 'org' else '_asmt'
        row = open_rows[k]
        if row is None or row['frame'] != m.group(3):
            if row is not None:
                writers[k].writerow(row)
            row = open_rows[k] = {'frame': m.group(3)}
        fill(row, m.group(1), GROUP.findall(m.group(5)), int(m.group(4)), RAW)
        fill(row, m.group(1), GROUP.findall(m.group(7)), int(m.group(6)), CLST)
for k, row in open_rows.items():
    if row is not None:
        writers[k].writerow(row)
for f in outs.values():
    f.close()
# VmHWM is this process's own peak (ru_maxrss would include the parent's at fork).
hwm = [l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM:')][0]
print('%.3f %s' % (time.time() - t0, hwm))
)PY";

// Line k of the log: four lines share one frame, fn = k / 4, and slot = k % 4 picks ap0 for even
// slots, ap1 for odd, "org" for slots 0 and 1 and "asmt" for 2 and 3. For k = 6, fn = 1 and slot =
// 2, giving "ap0 asmt fn=1".
std::string location_line(long long k) {
    const long long fn = k / 4;
    const int slot = int(k % 4);
    char buf[512];
    // Every 16th frame (fn 15, 31, …) carries no result: typ "-" with zero raw and cluster groups,
    // which the Python reference skips.
    if (fn % 16 == 15) {
        std::snprintf(buf, sizeof buf, "[LOC2D] ap%d - fn=%lld raw=0 clst=0\n", slot % 2, fn);
        return buf;
    }
    const char* typ = slot < 2 ? "org" : "asmt";
    // x stays in -800..799 and z in 500..2999, and each group's third field is hypot of its x and
    // z; for fn = 1, slot = 2: x = 51 % 1600 - 800 = -749 and z = 500 + 75 % 2500 = 575.
    const long long x = (fn * 37 + slot * 7) % 1600 - 800, z = 500 + (fn * 53 + slot * 11) % 2500;
    std::snprintf(buf, sizeof buf,
                  "[LOC2D] ap%d %s fn=%lld raw=3 (%lld,%lld,%.1f,%lld) (%lld,%lld,%.1f,2500) (-40,900,901.25,1800) "
                  "clst=2 (%lld,%lld,%.1f) (-35.5,880,881)\n",
                  slot % 2, typ, fn, x, z, std::hypot(double(x), double(z)), 2000 + fn % 2000, -x, z + 100,
                  std::hypot(double(x), double(z + 100)), x + 5, z + 5, std::hypot(double(x + 5), double(z + 5)));
    return buf;
}

// Writes whole lines, buffered in chunks just over 1 MiB; written grows only on a flush, so the
// loop stops right after the flush that reaches bytes and the file exceeds the request by less
// than one chunk plus the header. With bytes = 0 only the header is written.
void write_log(const QString& path, qint64 bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "# location log, benchmark\n# started 2026-01-01T00:00:00\n";
    std::string chunk;
    qint64 written = 0;
    for (long long k = 0; written < bytes; ++k) {
        chunk += location_line(k);
        if (chunk.size() > (1u << 20)) {
            out << chunk;
            written += qint64(chunk.size());
            chunk.clear();
        }
    }
    out << chunk;
}

// Returns the number after key on its /proc/self/status line, in the kB the kernel prints: "VmHWM:
// 123456 kB" trims to "123456 kB" and the first space-separated token gives 123456. Gives -1 if
// the file cannot be opened or no line starts with key.
long long status_kib(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Resets the resident high-water mark, so it shows the conversion alone.
void reset_peak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll returns how many it removed, so --no-python anywhere turns the reference off and
    // leaves only the positional arguments.
    const bool python = !args.removeAll(QStringLiteral("--no-python"));
    const qint64 mb = args.value(0, QStringLiteral("1024")).toLongLong();
    // Made under the current directory and removed at exit; when a folder is given, the log and
    // tables go there instead and stay.
    QTemporaryDir tmp(QDir::current().filePath(QStringLiteral("bench_log_to_csv-XXXXXX")));
    const QString folder = args.size() > 1 ? args[1] : tmp.path();
    const QString log = folder + QStringLiteral("/LOC_bench.log");

    // MB to bytes: 1024 << 20 is 1 GiB.
    write_log(log, mb << 20);
    // Speeds use the size actually written, which exceeds the request by the header and the last
    // chunk.
    const double size_mb = double(QFileInfo(log).size()) / double(1 << 20);
    std::printf("log: %.1f MB\n", size_mb);

    reset_peak();
    // Resident set just before converting, printed beside the peak so the conversion's own growth
    // is their difference.
    const long long rss_before = status_kib("VmRSS:");
    QElapsedTimer t;
    t.start();
    // Same folder and base names as the Python run, which writes py.csv for org and py_asmt.csv
    // for asmt.
    const auto r = zazarude::parseTools::parseFile_mcuLog_toCSV(log, true, folder + "/LOC_bench.csv",
                                                                folder + "/LOC_bench_asmt.csv");
    const double secs = double(t.nsecsElapsed()) / 1e9;
    const long long peak = status_kib("VmHWM:");
    std::printf("halvix: %.2f s, %.1f MB/s, rows org %lld asmt %lld, peak resident %lld KiB (%lld KiB before)\n", secs,
                size_mb / secs, (long long)r.org_rows, (long long)r.asmt_rows, peak, rss_before);
    if (!python)
        return 0;

    const QString script = folder + QStringLiteral("/reference.py");
    QFile s(script);
    // A failed open or write ends with exit code 1 and no message.
    if (!s.open(QIODevice::WriteOnly) || s.write(kPython) < 0)
        return 1;
    s.close();
    QProcess p;
    // Arguments are the script, the log and an output prefix to which the script appends ".csv"
    // and "_asmt.csv"; the wait has no timeout.
    p.start(QStringLiteral("python3"), {script, log, folder + QStringLiteral("/py")});
    p.waitForFinished(-1);
    // The script prints one line, "seconds peak_kib", so splitting on the space must give exactly
    // two fields; anything else or a nonzero exit is a failure. The second field keeps the
    // newline, hence trimmed below.
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || out.size() != 2) {
        std::printf("python reference failed: %s\n", p.readAllStandardError().constData());
        return 1;
    }
    const double py_secs = out[0].toDouble();
    std::printf("python csv: %.2f s, %.1f MB/s, peak resident %lld KiB\n", py_secs, size_mb / py_secs,
                out[1].trimmed().toLongLong());
    // Python's time over halvix's, so above 1 means halvix is faster: 20 s against 4 s prints 5.0.
    std::printf("speed ratio halvix/python: %.1f\n", py_secs / secs);
    return 0;
}
