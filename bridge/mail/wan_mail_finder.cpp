/*
 * Carries the directory tree's change notices from the core to a Qt delegate. setDelegate wraps
 * the delegate in a proxy that the core holds; each notice becomes a closure delivered to the
 * delegate, if it still lives.
 */
#include "bridge/mail/wan_mail_finder.h"

#include <QPointer>

#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"

// The forwarders that follow the rules are generated (wan_mail_finder_ops.cpp,
// from wan_mail_finder.proxy.json); here is the tree's delegate.

namespace {

class TreeDelegateProxy final : public zorvel_gen::ModelSourceDelegate {
public:
    explicit TreeDelegateProxy(WANMailDirectoryTreeDelegate* delegate) : delegate_(delegate) {}
    void modelWillChange() override {
        tell([](WANMailDirectoryTreeDelegate& d) { d.modelWillChange(); });
    }
    void modelDidChange() override {
        tell([](WANMailDirectoryTreeDelegate& d) { d.modelDidChange(); });
    }
    void modelWillChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { modelWillChange(); }
    void modelDidChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { modelDidChange(); }
    void modelDidReset(int32_t reason) override {
        tell([reason](WANMailDirectoryTreeDelegate& d) { d.modelDidReset(reason); });
    }

private:
    template <class Tell>
    void tell(Tell&& what) {
        // The closure takes its own weak pointer, so it does not depend on the proxy still
        // existing when it runs. The pointer is tested again inside, since the delegate may be
        // deleted between the notice and its delivery.
        QPointer<WANMailDirectoryTreeDelegate> delegate = delegate_;
        bridge::deliver(bridge::Receiver(delegate.data()), [delegate, what = std::forward<Tell>(what)] {
            if (delegate) what(*delegate);
        });
    }
    const QPointer<WANMailDirectoryTreeDelegate> delegate_;
};

}  // namespace

void WANMailDirectoryTree::setDelegate(WANMailDirectoryTreeDelegate* delegate) {
    bridge::guardedVoid("setDelegate", [&] {
        // A null delegate passes a null pointer to the core, not a proxy around nothing.
        bridge::need(core_)->set_delegate(delegate ? std::make_shared<TreeDelegateProxy>(delegate) : nullptr);
    });
}
