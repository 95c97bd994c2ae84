#include "libs/zazarude/serialWorker.h"
// Placeholder until the serial link lands.
namespace zazarude::serialWorker {
void TxQueue::push(QByteArray block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    emit queued();
}
std::deque<QByteArray> TxQueue::take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(blocks_, {});
}
bool TxQueue::empty() const {
    std::lock_guard lock(mutex_);
    return blocks_.empty();
}
void TxQueue::clear() {
    std::lock_guard lock(mutex_);
    blocks_.clear();
}
struct SerialWorker::Impl {};
SerialWorker::SerialWorker(const QString& port, qint32 baud, std::shared_ptr<TxQueue> txq, QObject* parent)
    : QObject(parent), port_(port), baud_(baud), txq_(std::move(txq)) {}
SerialWorker::~SerialWorker() = default;
void SerialWorker::start() {}
void SerialWorker::stop() {}
QStringList list_ports() { return {}; }
} // namespace zazarude::serialWorker
