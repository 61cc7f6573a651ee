/*
 * Builds the folder and tag submenus as widgets under the caller's parent and passes the user's
 * choices back through the given callbacks.
 */
#include "UI/Mail/Session/session_menu_submenus.h"

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "UI/Mail/Session/folders_menu.h"
#include "UI/Mail/Session/tag_chooser.h"
#include "UI/Mail/Session/tag_chooser_view.h"

namespace mailsession {

// Without a given core a new one is made, so `core_` is never null and `tagChooser` can
// dereference it unchecked.
MailSessionSubmenus::MailSessionSubmenus(std::shared_ptr<FolderSidebarCore> core)
    : core_(core ? std::move(core) : std::make_shared<FolderSidebarCore>()) {}

QMenu* MailSessionSubmenus::foldersMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen,
                                        QWidget* parent) {
    auto* menu = new WANFoldersMenu(folders, {}, parent);
    // The menu is also the connection's context, so the copied callback goes away with it.
    // `chosen` must hold a function, as it is called without a test.
    QObject::connect(menu, &WANFoldersMenu::didSelectFolder, menu,
                     [chosen](WANFoldersMenu*, const WANFolder& folder) { chosen(folder); });
    return menu;
}

QWidget* MailSessionSubmenus::tagChooser(const QStringList& origin, std::function<void(const QStringList&)> commit,
                                         std::function<void(const QSize&)> sizeChanged, QWidget* parent) {
    // The panel owns its controller; the controller goes after the
    // panel's own rows, which read it.
    auto* controller = new TagChooserController(*core_);
    controller->setOriginTagValues(origin);
    controller->onCommit = std::move(commit);
    controller->neededSizeChanged = [sizeChanged](QSize size) {
        if (sizeChanged) sizeChanged(size);
    };
    auto* panel = new KVMMailTagSettingViewController(*controller, parent);
    // Can only come now: the panel's constructor needs the finished controller, so the controller
    // is created first, without a parent.
    controller->setParent(panel);
    panel->resize(TagChooserController::firstSize(0));
    // Comes last, when the starting tags and both callbacks are already in place.
    controller->load();
    return panel;
}

}  // namespace mailsession
