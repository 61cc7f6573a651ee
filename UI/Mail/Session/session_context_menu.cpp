/*
 * Builds the context menu from the entries computed for the given rows and passes on what the user
 * picks. Plain entries and a chosen folder go to the delegate, while committed tags go straight to
 * the mail module. The folder and tag submenus come from a replaceable provider that is asked
 * during construction, so it has to be set before a menu is made. The callbacks handed to it hold
 * the menu weakly and do nothing once the menu is gone.
 */
#include "UI/Mail/Session/session_context_menu.h"

#include <QWidgetAction>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/unset_seam.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

// What the menu finds when the program set no submenus: each ask is
// reported, and the entry is not offered.
class UnsetSubmenus final : public SessionMenuSubmenus {
public:
    QMenu* foldersMenu(const QList<WANFolder>&, std::function<void(const WANFolder&)>, QWidget*) override {
        reportUnsetSeam("session menu submenus (folders)");
        return nullptr;
    }
    QWidget* tagChooser(const QStringList&, std::function<void(const QStringList&)>, std::function<void(const QSize&)>,
                        QWidget*) override {
        reportUnsetSeam("session menu submenus (tags)");
        return nullptr;
    }
};

// Starts with the reporting default, so the pointer is set from the first use on.
std::shared_ptr<SessionMenuSubmenus>& installedSubmenus() {
    static std::shared_ptr<SessionMenuSubmenus> submenus = std::make_shared<UnsetSubmenus>();
    return submenus;
}

}  // namespace

// The reference is good until the provider is replaced, which may release the old one.
SessionMenuSubmenus& sessionMenuSubmenus() { return *installedSubmenus(); }

void setSessionMenuSubmenus(std::shared_ptr<SessionMenuSubmenus> submenus) {
    // Null brings the default back, which keeps the dereference above valid without a check.
    installedSubmenus() = submenus ? std::move(submenus) : std::make_shared<UnsetSubmenus>();
}

WANSessionMenu::WANSessionMenu(const QVariantList& daos, const WANFolder& folder, QWidget* parent)
    : QMenu(parent), viewModel_(daos, folder) {
    setupMenuItems();
}

// The action number and title key travel on the item as properties, so one handler can serve all
// the entries.
QAction* WANSessionMenu::menuItemWithTitle(const QString& titleKey, quint64 action) {
    auto* item = new QAction(localized(titleKey), this);
    item->setProperty(kActionProperty, QVariant::fromValue(action));
    item->setProperty(kTitleKeyProperty, titleKey);
    connect(item, &QAction::triggered, this, [this, item] { menuItemSelected(item); });
    return item;
}

void WANSessionMenu::setupMenuItems() {
    using Submenu = SessionMenuEntry::Submenu;
    for (const SessionMenuEntry& entry : sessionMenuEntries(viewModel_)) {
        if (entry.isSeparator()) {
            addSeparator();
            continue;
        }
        QAction* item = menuItemWithTitle(entry.titleKey, entry.action);
        if (entry.submenu == Submenu::Tags) {
            auto* submenu = new QMenu(this);
            QPointer<WANSessionMenu> self(this);
            QWidget* chooser = sessionMenuSubmenus().tagChooser(
                viewModel_.tagValues(),
                [self](const QStringList& values) {
                    if (self) self->tagSettingViewOnCommit(values);
                },
                [self](const QSize& size) {
                    // The view is stored after `tagChooser` returns, so a size reported while the
                    // chooser is being built is passed over.
                    if (self && self->tagSettingView_) self->tagSettingView_->setGeometry(QRect(QPoint(0, 0), size));
                },
                submenu);
            if (chooser) {
                tagSettingView_ = chooser;
                auto* host = new QWidgetAction(submenu);
                // The widget action takes ownership of the chooser, and the submenu owns the
                // action, so the chooser lives as long as the submenu.
                host->setDefaultWidget(chooser);
                submenu->addAction(host);
                item->setMenu(submenu);
            } else {
                // The submenu already belongs to this menu and would stay until the menu's end if
                // it were not deleted here. The entry remains visible but cannot be picked.
                delete submenu;
                item->setEnabled(false);
            }
        } else if (entry.submenu == Submenu::Folders) {
            auto module = WANFolderModule::GetInstance();
            const auto account = sdkContext().firstAccount();
            // Without a module or an account the provider is still asked, with an empty list of
            // folders.
            const QList<WANFolder> folders = module && account ? module->mailFolders(*account) : QList<WANFolder>();
            QPointer<WANSessionMenu> self(this);
            QMenu* submenu = sessionMenuSubmenus().foldersMenu(
                folders,
                [self](const WANFolder& folder) {
                    if (self) self->foldersMenuDidSelectFolder(folder);
                },
                this);
            if (submenu) item->setMenu(submenu);
            else item->setEnabled(false);
        }
        addAction(item);
    }
}

void WANSessionMenu::menuItemSelected(QAction* item) {
    // An item without the property reads as 0, so 0 stands for no action and is not passed on.
    const quint64 action = item ? item->property(kActionProperty).toULongLong() : 0;
    if (action == 0 || !delegate_) return;
    delegate_->sessionMenuAction(this, action);
}

void WANSessionMenu::foldersMenuDidSelectFolder(const WANFolder& folder) {
    // The entry's own action number is not used here: a picked folder is reported as a move.
    if (delegate_) delegate_->sessionMenuActionFolder(this, WANSessionActionTypeMove, folder);
}

void WANSessionMenu::tagSettingViewOnCommit(const QStringList& tagValues) {
    auto module = sessionActionEnvironment().mailModule();
    const auto account = sdkContext().firstAccount();
    if (module && account) {
        // The application object receives the reply because the menu closes below without waiting
        // for it and may be gone by then.
        QObject* receiver = QCoreApplication::instance();
        if (viewModel_.isSession()) {
            const QList<WANSession> rows = viewModel_.sessions();
            // The tags go to the first row; with no rows nothing is sent. Success and failure are
            // both ignored, here and for mails.
            if (!rows.isEmpty()) {
                module->changeSessionTags(
                    rows.first(), tagValues, *account, receiver, [] {}, [](const WANError&) {});
            }
        } else {
            const QList<WANMail> rows = viewModel_.mails();
            if (!rows.isEmpty()) {
                module->changeMailTags(
                    {rows.first()}, tagValues, *account, receiver, [] {}, [](const WANError&) {});
            }
        }
    }
    // The whole menu closes, its submenus with it.
    for (QMenu* menu : findChildren<QMenu*>()) menu->hide();
    hide();
}

}  // namespace kvm
