// The filter list under the mail list's header (all or unread mail): made
// hidden on first use, 116 x 62 at 9 px from the left and 66 px from the top
// of the list, opened and closed by the header's filter button; a press
// anywhere else closes it and does nothing more. GUI thread.
#pragma once

#include <QObject>

class KVMSessionFilterView;

namespace kvm {

class KVMMailSessionViewController;

class SessionListFilter final : public QObject {
public:
    explicit SessionListFilter(KVMMailSessionViewController& list) : QObject(&list), list_(list) {}
    ~SessionListFilter() override;

    KVMSessionFilterView* view();
    KVMSessionFilterView* viewIfMade() const { return view_; }
    void toggle();
    // Titles the header's filter button, hides the list and, for 0 (all)
    // and 1 (unread), tells the presenter.
    void typeChanged(quint64 type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMMailSessionViewController& list_;
    KVMSessionFilterView* view_ = nullptr;
};

}  // namespace kvm
