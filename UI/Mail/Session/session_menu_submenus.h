// The submenus of the session list's right-click menu as the program wires
// them: the folder tree of the account's folders that can take moved mail
// (`WANFoldersMenu`, shown by their display names, the folder the rows lie
// in offered too) and the tag chooser over the account's tags.
// GUI thread.
#pragma once

#include <memory>

#include "UI/Mail/Session/session_context_menu.h"

namespace mailsession {

class FolderSidebarCore;

class MailSessionSubmenus final : public kvm::SessionMenuSubmenus {
public:
    // Empty: the core of the running program.
    explicit MailSessionSubmenus(std::shared_ptr<FolderSidebarCore> core = nullptr);

    QMenu* foldersMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen,
                       QWidget* parent) override;
    QWidget* tagChooser(const QStringList& origin, std::function<void(const QStringList&)> commit,
                        std::function<void(const QSize&)> sizeChanged, QWidget* parent) override;

private:
    std::shared_ptr<FolderSidebarCore> core_;
};

}  // namespace mailsession
