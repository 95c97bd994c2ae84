#pragma once
// The step runner: a job is an ordered list of labelled steps, carried out one
// after another in the worker's own thread. All that the runner has to say
// leaves it through its four signals; it touches no widget and logs nothing.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What one finished step produced. `outputs` is meant to hold texts (written
// paths, status texts) but carries whatever the step handed back.
struct StepResult {
    QString label;
    QVariantList outputs;

    StepResult() = default; // Qt's metatype system needs it
    StepResult(QString label, QVariantList outputs) : label(std::move(label)), outputs(std::move(outputs)) {}

    bool operator==(const StepResult&) const = default;
};
Q_DECLARE_METATYPE(StepResult)

namespace taskcore_detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_function : std::false_type {};
template <class T> struct is_function<std::function<T>> : std::true_type {};

// A step's return value as the runner sees it. Plain C strings are texts and a
// null pointer is "nothing"; everything else is wrapped as it is.
template <class R> QVariant to_variant(R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, QVariant>) {
        return std::forward<R>(r);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return QVariant();
    } else if constexpr (std::is_convertible_v<R, const char*>) {
        const char* s = r;
        return s ? QVariant(QString::fromUtf8(s)) : QVariant();
    } else if constexpr (is_optional<D>::value) {
        return r ? to_variant(*std::forward<R>(r)) : QVariant();
    } else {
        return QVariant::fromValue(std::forward<R>(r));
    }
}

} // namespace taskcore_detail

// One step: a callable without arguments and the label that names it in the
// progress text. The callable may return anything (or nothing); the runner
// turns its value into a StepResult. A Step without a callable fails the job
// when the runner reaches it.
struct Step {
    std::function<QVariant()> fn;
    QString label;

    Step() = default;

    template <class F>
    requires std::invocable<F&> Step(F f, QString label) : label(std::move(label)) {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_pointer_v<F> || taskcore_detail::is_function<F>::value) {
            // std::function or a function pointer may be empty; keep it so.
            if (!static_cast<bool>(f))
                return;
        }
        if constexpr (std::is_void_v<R>)
            fn = [f = std::move(f)]() mutable {
                f();
                return QVariant();
            };
        else if constexpr (std::is_same_v<std::remove_cvref_t<R>, QVariant>)
            fn = std::move(f);
        else
            fn = [f = std::move(f)]() mutable { return taskcore_detail::to_variant(f()); };
    }
};

// How a step's value becomes its result: a StepResult is kept unchanged; a
// text (even an empty one) becomes a one-item list; a list (QVariantList,
// QStringList, QList<T>, std::vector<T>, ...) keeps its items less those that
// count as empty (nothing, false, zero, an empty text or collection);
// anything else (nothing, a number, a map, a set, bytes) gives no outputs.
StepResult to_step_result(const QVariant& out, const QString& label);

class BaseWorker : public QObject {
    Q_OBJECT
public:
    explicit BaseWorker(QObject* parent = nullptr);

    // Safe from any thread. The flag is read before every step, so a running
    // step finishes first; once set it stays set.
    void cancel();
    bool cancelled() const;

    // The job. A subclass supplies its own; the runner's own job is empty.
    virtual QList<Step> build_steps();

public slots:
    // Runs the job once, in the worker's thread. Signals, in order: for each
    // step `step_done` then `progress` (i*100/n, "i/n label"); then
    // `progress` (100, "All done"); on a failure `error` (the whole report)
    // in place of the rest; `finished` last, always exactly once. Also stops
    // between steps when the worker's thread is asked to stop (program end).
    void run();

signals:
    void progress(int percent, const QString& text);
    void error(const QString& text);
    void finished();
    void step_done(const StepResult& result);

private:
    bool stop_requested() const;

    std::atomic<bool> _cancelled{false};
};

// The runner for a job that the starting window built itself.
class StepsWorker : public BaseWorker {
    Q_OBJECT
public:
    explicit StepsWorker(QList<Step> steps, QObject* parent = nullptr);

    QList<Step> build_steps() override;

private:
    QList<Step> _steps;
};
