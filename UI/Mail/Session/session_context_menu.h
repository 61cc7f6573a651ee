// The session list's right-click menu, built once for a fixed set of rows
// and the folder the list shows. Choosing an entry acts through the
// delegate (the session list), which builds and performs the list command;
// the move entry's folder tree and the tag entry's chooser come from
// `SessionMenuSubmenus` (the folder menu and the tag chooser, set by the
// program). An entry whose submenu is missing is disabled. The menu
// applies a committed tag choice itself and then closes. GUI thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>

#include "UI/Mail/Session/session_context_menu_entries.h"

namespace kvm {

class WANSessionMenu;

class WANSessionMenuDelegate {
public:
    virtual ~WANSessionMenuDelegate() = default;
    virtual void sessionMenuAction(WANSessionMenu* menu, quint64 action) = 0;
    virtual void sessionMenuActionFolder(WANSessionMenu* menu, quint64 action, const WANFolder& folder) = 0;
};

// The two submenus the menu borrows.
class SessionMenuSubmenus {
public:
    virtual ~SessionMenuSubmenus() = default;
    // A menu of the account's mail folders, the rows' own folder included;
    // a chosen folder calls `chosen`. Null: no move is offered.
    virtual QMenu* foldersMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen,
                               QWidget* parent) = 0;
    // The tag chooser starting from `origin`: `commit` with the chosen tag
    // values, `sizeChanged` when it needs another size. Null: no chooser.
    virtual QWidget* tagChooser(const QStringList& origin, std::function<void(const QStringList&)> commit,
                                std::function<void(const QSize&)> sizeChanged, QWidget* parent) = 0;
};

// The submenus in use, which the program sets. Left unset, or set to
// null, the entries that need them are reported as an unset seam and shown
// disabled.
SessionMenuSubmenus& sessionMenuSubmenus();
void setSessionMenuSubmenus(std::shared_ptr<SessionMenuSubmenus> submenus);

class WANSessionMenu : public QMenu {
    Q_OBJECT

public:
    // The menu's items carry their list command under this property.
    static constexpr const char* kActionProperty = "sessionActionType";
    static constexpr const char* kTitleKeyProperty = "titleKey";

    WANSessionMenu(const QVariantList& daos, const WANFolder& folder, QWidget* parent = nullptr);

    const WANSessionMenuViewModel& viewModel() const { return viewModel_; }
    const WANFolder& folder() const { return viewModel_.folder(); }
    bool isSession() const { return viewModel_.isSession(); }
    QList<WANSession> sessions() const { return viewModel_.sessions(); }
    QList<WANMail> mails() const { return viewModel_.mails(); }

    void setSessionMenuDelegate(WANSessionMenuDelegate* delegate) { delegate_ = delegate; }
    WANSessionMenuDelegate* sessionMenuDelegate() const { return delegate_; }

    // Chooses the item (what a click does).
    void menuItemSelected(QAction* item);
    // The folder menu's choice: a move to `folder`, even its own.
    void foldersMenuDidSelectFolder(const WANFolder& folder);
    // The tag chooser's commit: the first row gets exactly these tags; the
    // whole menu then closes.
    void tagSettingViewOnCommit(const QStringList& tagValues);
    QWidget* tagSettingView() const { return tagSettingView_; }

private:
    QAction* menuItemWithTitle(const QString& titleKey, quint64 action);
    void setupMenuItems();

    WANSessionMenuViewModel viewModel_;
    WANSessionMenuDelegate* delegate_ = nullptr;
    QPointer<QWidget> tagSettingView_;
};

}  // namespace kvm
