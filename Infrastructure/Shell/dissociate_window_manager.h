// Keeps the controllers of windows opened apart from the main window until
// their window closes, and finds one again by its business key, so that the
// same item is not opened twice. A controller is any object that receives
// its window's close event (the window itself, or an object filtering it).
// The windows a popover opens on their own (reading windows, tooltips) are
// held by the popover's list instead (`kvm::addDetachedWindow`): they close
// and delete themselves and are never looked up by key; a sign-out closes
// both. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace biz {

class DissociateWindowManager : public QObject {
    Q_OBJECT

public:
    static DissociateWindowManager& shared();

    // The manager owns the controller from then on; null is ignored.
    void addWindowController(QObject* controller);
    // An empty key registers the controller without one.
    void addWindowController(QObject* controller, const QString& bizKey);
    // Null for an empty key or none found.
    QObject* windowControllerWithBizKey(const QString& bizKey) const;
    size_t count() const { return controllers_.size(); }
    // Closes every window still open apart, without asking, as a sign-out
    // does: what they show belongs to the account whose data goes, and their
    // keys would stop the next account's same items from opening.
    void closeAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QObject*> controllers_;
};

}  // namespace biz
