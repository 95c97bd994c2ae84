/*
 * Runs a worker's job and reports on it. run asks build_steps for the list of steps and calls each
 * step's callable in turn. to_step_result turns each return value into a StepResult, using is_list
 * and counts_as_empty to decide which list items to keep. Each result goes out through step_done
 * and then progress. Any exception stops the job and becomes one traceback-style error report,
 * built from the chain of stages in progress and the text from current_failure. finished is
 * emitted last. The atomic cancel flag is shared between the caller's thread and the worker's
 * thread.
 */
#include "workers/taskCore.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/pytext.h"

#include <QAssociativeIterable>
#include <QSequentialIterable>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace {

// Queued connections can only carry StepResult once it is registered; the constructor refers to
// this variable so that it stays in use.
const int step_result_type_id = qRegisterMetaType<StepResult>("StepResult");

// Sets, maps, text and bytes can all be iterated, but only real sequences
// count as lists for a step's value.
bool is_list(const QVariant& v) {
    const int id = v.metaType().id();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList || id == QMetaType::QByteArrayList)
        return true;
    if (!v.canView<QSequentialIterable>())
        return false;
    // A QSet<int> can be viewed as a sequence, but its type name starts with "QSet<", so it is not
    // treated as a list.
    const QByteArray name(v.metaType().name());
    for (const char* prefix : {"QList<", "QVector<", "std::vector<", "std::array<", "std::list<", "std::deque<"})
        if (name.startsWith(prefix))
            return true;
    return false;
}

bool counts_as_empty(const QVariant& v) {
    if (!v.isValid() || v.isNull()) // nothing, or a null pointer
        return true;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return !v.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return v.toLongLong() == 0;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return v.toULongLong() == 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() == 0.0; // NaN is not zero, so it stays
    case QMetaType::QString:
        return v.toString().isEmpty();
    case QMetaType::QByteArray:
        return v.toByteArray().isEmpty();
    default:
        break;
    }
    // Other types fall back to iteration: an empty QVariantMap counts as empty, while a custom
    // value type that cannot be iterated never does.
    if (v.canView<QSequentialIterable>())
        return v.value<QSequentialIterable>().size() == 0;
    if (v.canView<QAssociativeIterable>())
        return v.value<QAssociativeIterable>().size() == 0;
    return false;
}

QString demangled(const char* name) {
    int status = 0;
    // The demangled buffer is malloc'd, so std::free releases it; if status is nonzero the raw
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && d ? d.get() : name);
}

// "Kind: message" (or "Kind" alone) of the exception being handled.
QString current_failure() {
    QString kind;
    QString message;
    try {
        // Rethrows the exception currently being handled, so this must only be called from inside
        // a catch block; with no active exception the program terminates.
        throw;
    } catch (const std::exception& e) {
        kind = demangled(typeid(e).name());
        message = QString::fromUtf8(e.what());
    } catch (const QString& s) {
        kind = QStringLiteral("QString");
        message = s;
    } catch (const char* s) {
        kind = QStringLiteral("const char*");
        message = QString::fromUtf8(s ? s : "");
    } catch (...) {
        // For an unknown type only its name can be had, so the message stays empty and the result
        // is the kind alone.
        const std::type_info* t = abi::__cxa_current_exception_type();
        kind = t ? demangled(t->name()) : QStringLiteral("unknown exception");
    }
    return message.isEmpty() ? kind : kind + QStringLiteral(": ") + message;
}

} // namespace

StepResult to_step_result(const QVariant& out, const QString& label) {
    if (out.metaType() == QMetaType::fromType<StepResult>())
        return out.value<StepResult>();
    if (out.metaType().id() == QMetaType::QString)
        return StepResult(label, QVariantList{out});
    QVariantList items;
    // A QList<int>{0, 3} gives outputs [3]; a bare int 5 or a map gives no outputs.
    if (is_list(out)) {
        for (const QVariant item : out.value<QSequentialIterable>())
            if (!counts_as_empty(item))
                items.append(item);
    }
    return StepResult(label, items);
}

BaseWorker::BaseWorker(QObject* parent) : QObject(parent) {
    (void)step_result_type_id;
}

void BaseWorker::cancel() {
    _cancelled.store(true);
}

bool BaseWorker::cancelled() const {
    return _cancelled.load();
}

QList<Step> BaseWorker::build_steps() {
    return {};
}

bool BaseWorker::stop_requested() const {
    // The thread is asked to stop only when the program ends under a running
    // job; the job then ends between steps as after a cancel.
    return _cancelled.load() || QThread::currentThread()->isInterruptionRequested();
}

void BaseWorker::run() {
    // Each stage is pushed before it runs and popped once it succeeds, so after a throw the chain
    // holds exactly the stages that were in progress.
    QStringList chain{QString::fromLatin1(metaObject()->className()) + QStringLiteral("::run")};
    try {
        chain << QStringLiteral("build_steps");
        const QList<Step> steps = build_steps();
        chain.removeLast();
        // total is kept at least 1 so the division below can never divide by zero. With three
        // steps the percents are 33, 66, 100, then 100 "All done". An empty job emits only "All
        // done" and finished.
        const qint64 total = std::max<qint64>(steps.size(), 1);
        for (qint64 i = 1; i <= steps.size(); ++i) {
            if (stop_requested())
                break;
            const Step& step = steps.at(i - 1);
            const QString count = QString::number(i) + QLatin1Char('/') + QString::number(total);
            chain << QStringLiteral("step ") + count + QLatin1Char(' ') + dodaz::pytext::str_repr(step.label);
            if (!step.fn)
                throw std::invalid_argument("the step has no callable");
            const QVariant out = step.fn();
            const StepResult result = to_step_result(out, step.label);
            emit step_done(result);
            emit progress(int(i * 100 / total), count + QLatin1Char(' ') + step.label);
            chain.removeLast();
        }
        emit progress(100, QStringLiteral("All done"));
    } catch (...) {
        QString report = QStringLiteral("Traceback (most recent call last):\n");
        for (const QString& frame : chain)
            report += QStringLiteral("  in ") + frame + QLatin1Char('\n');
        report += current_failure() + QLatin1Char('\n');
        // A slot connected directly may throw too; finished must still follow.
        dodaz::guarded("BaseWorker::run error", [&] { emit error(report); });
    }
    dodaz::guarded("BaseWorker::run finished", [&] { emit finished(); });
}

StepsWorker::StepsWorker(QList<Step> steps, QObject* parent) : BaseWorker(parent), _steps(std::move(steps)) {}

QList<Step> StepsWorker::build_steps() {
    return _steps;
}
