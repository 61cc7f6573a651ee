// The Qt faces of the runtime's small interfaces: the process-wide event
// bus, a byte range of a file and a list source's change set (the pinyin
// converter's is `WANPinyinConverter` of the interface's logic).
//
// `WANEventBus` posts on the caller's thread, as the core's bus does; a Qt
// listener hears each event on the GUI thread, while its receiver lives.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace zorvel_gen {
class EventBus;
class FileRange;
class ModelSourceDelta;
}  // namespace zorvel_gen

class WANEventBus {
public:
    using Listener = std::function<void(const QString& name, const QString& userInfo)>;

    // The process-wide bus (null before the runtime is up).
    static std::shared_ptr<WANEventBus> sharedInstance();
    explicit WANEventBus(std::shared_ptr<zorvel_gen::EventBus> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::EventBus>& toCore() const { return core_; }

    // The bus keeps its listeners for the life of the process; one whose
    // receiver is gone hears nothing more. Added twice, heard twice. A
    // receiver and a function in place of a listener object: Qt's own form
    // of a call-back that ends with its receiver.
    void addListener(const QString& name, QObject* receiver, Listener listener);
    void postEvent(const QString& name, const QString& userInfo);

private:
    const std::shared_ptr<zorvel_gen::EventBus> core_;
};

// Bytes `start` to `end`, both included; an `end` below `start` is open
// (to the end of the file). A value with fields, not a proxy with start()
// and end(): the core's range never changes, so its two numbers are all of it.
struct WANFileRange {
    qint64 start = 0;
    qint64 end = -1;

    static WANFileRange fromCore(const std::shared_ptr<zorvel_gen::FileRange>& core);
    std::shared_ptr<zorvel_gen::FileRange> toCore() const;
    bool isOpen() const { return end < start; }
};

// One change set of a list source: index paths (section in the high 32
// bits, row in the low ones) of updated, deleted and inserted rows, the
// deleted and inserted sections, and the predicate size. A value with
// fields, not a proxy with updates() and the like, for the same reason.
struct WANModelSourceDelta {
    QList<qint64> updates;
    QList<qint64> deletes;
    QList<qint64> inserts;
    QList<qint32> sectionDeletes;
    QList<qint32> sectionInserts;
    qint32 willInsertPredicateSize = 0;

    // Empty for a null change set.
    static WANModelSourceDelta fromCore(const std::shared_ptr<zorvel_gen::ModelSourceDelta>& core);
};
