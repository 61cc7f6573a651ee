/*
 * Carries bus events, file ranges and change sets between the core's types and Qt values. An event
 * comes in on the poster's thread, is copied into Qt strings there and then handed to
 * `bridge::deliver`, which runs the listener for its receiver. Ranges and change sets are read out
 * of the core object once, inside a guarded call, and hold no reference to it afterwards.
 */
#include "bridge/foundation/wan_runtime_values.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "driver/platform/file_range_imp.h"
#include "driver/zorvel_gen/event_bus.h"
#include "driver/zorvel_gen/model_source.h"

namespace {

// The core-side end of one Qt listener: each event goes to the GUI thread.
class BusListener final : public zorvel_gen::EventListener {
public:
    BusListener(QObject* receiver, WANEventBus::Listener listener)
        : receiver_(receiver), listener_(std::move(listener)) {}
    void onEvent(const std::string& name, const std::string& userInfo) override {
        // The closure owns copies of the listener and of both converted strings: the references
        // passed in need not outlive this call, and the closure does not rely on this object still
        // existing when it runs.
        bridge::deliver(receiver_, [listener = listener_, name = bridge::toQString(name),
                                    info = bridge::toQString(userInfo)] {
            if (listener) listener(name, info);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANEventBus::Listener listener_;
};

// `Out` is named by the caller and `Number` deduced; each element converts on its own, and an
// empty vector gives an empty list.
template <class Out, class Number>
QList<Out> listOf(const std::vector<Number>& values) {
    return QList<Out>(values.begin(), values.end());
}

}  // namespace

std::shared_ptr<WANEventBus> WANEventBus::sharedInstance() {
    // A function-local static: concurrent first callers wait for one initialisation and all get
    // the same wrapper.
    static const std::shared_ptr<WANEventBus> bus = [] {
        auto core = bridge::guarded("EventBus.sharedInstance", [] { return zorvel_gen::EventBus::sharedInstance(); });
        return core ? std::make_shared<WANEventBus>(core) : nullptr;
    }();
    return bus;
}

void WANEventBus::addListener(const QString& name, QObject* receiver, Listener listener) {
    if (!core_ || !receiver || !listener) return;
    bridge::guardedVoid("EventBus.addListener", [&] {
        // Each call makes a new `BusListener`, so the core sees two separate listeners when the
        // same function is added twice.
        core_->addListener(bridge::toStd(name), std::make_shared<BusListener>(receiver, std::move(listener)));
    });
}

void WANEventBus::postEvent(const QString& name, const QString& userInfo) {
    if (!core_) return;
    bridge::guardedVoid("EventBus.postEvent", [&] { core_->postEvent(bridge::toStd(name), bridge::toStd(userInfo)); });
}

WANFileRange WANFileRange::fromCore(const std::shared_ptr<zorvel_gen::FileRange>& core) {
    // The default is 0 to -1, an open range from the first byte, so a null range reads as the
    // whole file.
    if (!core) return {};
    return bridge::guarded("FileRange", [&] { return WANFileRange{core->start(), core->end()}; });
}

std::shared_ptr<zorvel_gen::FileRange> WANFileRange::toCore() const {
    // An open range crosses unchanged: 100 to -1 reaches the core as those two numbers.
    return std::make_shared<wan::FileRangeImp>(start, end);
}

WANModelSourceDelta WANModelSourceDelta::fromCore(const std::shared_ptr<zorvel_gen::ModelSourceDelta>& core) {
    if (!core) return {};
    return bridge::guarded("ModelSourceDelta", [&] {
        WANModelSourceDelta delta;
        // Row entries need all 64 bits: section 2, row 5 is 2 * 4294967296 + 5 = 8589934597. The
        // section lists below hold plain 32-bit section numbers.
        delta.updates = listOf<qint64>(core->updates());
        delta.deletes = listOf<qint64>(core->deletes());
        delta.inserts = listOf<qint64>(core->inserts());
        delta.sectionDeletes = listOf<qint32>(core->sectionDeletes());
        delta.sectionInserts = listOf<qint32>(core->sectionInserts());
        delta.willInsertPredicateSize = core->willInsertPredicateSize();
        return delta;
    });
}
