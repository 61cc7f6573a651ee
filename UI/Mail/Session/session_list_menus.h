// The mail list's context menu: which rows offer one, the menu of the rows
// chosen, and what its entries do. Mails found by a search act from their
// own folder and as coming from a search. GUI thread.
#pragma once

#include <QList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "UI/Components/Common/kvm_table_extensions.h"
#include "UI/Mail/Session/session_context_menu.h"

namespace kvm {

class KVMMailSessionViewController;
class WANSessionAction;

class SessionListMenus final : public KVMContextMenuDelegate, public WANSessionMenuDelegate {
public:
    explicit SessionListMenus(KVMMailSessionViewController& list) : list_(list) {}

    QMenu* menuForObjects(const QVariantList& daos);

    // KVMContextMenuDelegate
    std::optional<bool> shouldShowMenuForRow(QAbstractItemView& view, int row) override;
    std::optional<bool> shouldShowMenuForRows(QAbstractItemView& view, const QList<int>& rows) override;
    std::optional<QMenu*> menuForRows(QAbstractItemView& view, const QList<int>& rows) override;
    // WANSessionMenuDelegate
    void sessionMenuAction(WANSessionMenu* menu, quint64 action) override;
    void sessionMenuActionFolder(WANSessionMenu* menu, quint64 action, const WANFolder& folder) override;

private:
    std::shared_ptr<WANSessionAction> menuAction(WANSessionMenu* menu, quint64 type) const;

    KVMMailSessionViewController& list_;
};

}  // namespace kvm
