// The session list's menu over the account's rows: the move submenu lists
// the account's mail folders and hands the chosen one to the list; a tag
// choice committed in the tag submenu reaches the service.
#include <gtest/gtest.h>

#include "UI/Mail/Session/session_context_menu.h"
#include "tests/UI/Mail/Session/session_world.h"

namespace session_context_menu_service {

using kvm::WANSessionMenu;
using sessionworld::runUntil;

struct Heard final : kvm::WANSessionMenuDelegate {
    void sessionMenuAction(WANSessionMenu*, quint64 action) override { heard << QString::number(action); }
    void sessionMenuActionFolder(WANSessionMenu*, quint64 action, const WANFolder& folder) override {
        heard << QStringLiteral("%1:%2").arg(action).arg(folder.folderID());
    }
    QStringList heard;
};

// Keeps the tag chooser's commit.
struct TagSubmenu final : kvm::SessionMenuSubmenus {
    QMenu* foldersMenu(const QList<WANFolder>&, std::function<void(const WANFolder&)>, QWidget* parent) override {
        return new QMenu(parent);
    }
    QWidget* tagChooser(const QStringList&, std::function<void(const QStringList&)> commitTags,
                        std::function<void(const QSize&)>, QWidget* parent) override {
        commit = std::move(commitTags);
        return new QWidget(parent);
    }
    std::function<void(const QStringList&)> commit;
};

std::set<std::string> tagsOf(const mailworld::json& mail) {
    std::set<std::string> tags;
    if (mail.contains("tags")) {
        for (const auto& tag : mail["tags"]) tags.insert(tag.get<std::string>());
    }
    return tags;
}

TEST(SessionContextMenuService, TheMoveSubmenuListsTheAccountsFoldersAndTagsReachTheService) {
    sessionworld::SessionWorld s([](sessionworld::SessionWorld& w) {
        w.conversation("menu", 2);
        w.conversation("single", 1);
    });
    kvm::setSessionMenuSubmenus(nullptr);
    Heard delegate;
    const auto& ids = s.ids["menu"];
    {
        // Until the folder menu is connected, the folders by name.
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        menu.setSessionMenuDelegate(&delegate);
        QMenu* move = nullptr;
        for (QAction* item : menu.actions()) {
            if (item->property(WANSessionMenu::kActionProperty).toULongLong() == kvm::WANSessionActionTypeMove) {
                move = item->menu();
            }
        }
        ASSERT_NE(move, nullptr);
        QStringList offered;
        for (QAction* item : move->actions()) offered << item->text();
        for (const char* name : {"Inbox", "Drafts", "Sent", "Trash", "Projects"}) {
            EXPECT_TRUE(offered.contains(QLatin1String(name))) << name;
        }
        move->actions().at(offered.indexOf(QStringLiteral("Projects")))->trigger();
        EXPECT_EQ(delegate.heard, QStringList{"10:5"});
    }
    auto submenus = std::make_shared<TagSubmenu>();
    kvm::setSessionMenuSubmenus(submenus);
    {
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        // The conversation's tags become exactly the chosen ones.
        ASSERT_TRUE(submenus->commit);
        submenus->commit({QStringLiteral("1")});
        ASSERT_TRUE(runUntil([&] { return tagsOf(s.w.serviceMail(ids[0])).count("1") == 1; }));
    }
    {
        // A mail row: only that mail.
        const auto& ids = s.ids["single"];
        WANSessionMenu menu({QVariant::fromValue(s.mail(ids[0]))}, s.folder("1"));
        submenus->commit({QStringLiteral("1")});
        ASSERT_TRUE(runUntil([&] { return tagsOf(s.w.serviceMail(ids[0])).count("1") == 1; }));
        EXPECT_EQ(tagsOf(s.w.serviceMail(s.ids["menu"][1])).count("1"), 1u);  // the conversation's, above
    }
    kvm::setSessionMenuSubmenus(nullptr);
}

}  // namespace session_context_menu_service
