// The session list tests' world: the mail module over the local test
// service (moduleworld), a recording list screen, a recording app monitor,
// and rows made in memory for the row-level tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attendee.h"
#include "driver/platform/platform_imp_holder.h"
#include "mail.h"
#include "presenters/session_list/session_list_holder.h"
#include "presenters/session_list/session_list_presenter.h"
#include "session.h"
#include "tests/presenters/list_screen.h"
#include "tests/presenters/presenter_world.h"
#include "tests/src/mail/module/module_world.h"
#include "tests/support/cost_monitor.h"

namespace sessionlistworld {

using presenterworld::Journal;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

using Screen = presenterworld::ListScreen;

// Records the costs reported ("module/point").
using CostMonitor = quenrak::test::CostMonitor;

// Counts the resets a model sends.
class ResetCounter final : public acd::ModelDelegate {
public:
    void acdModelReset(acd::Model*) override { resets++; }
    int resets = 0;
};

class ListWorld {
public:
    ListWorld() {
        savedMonitor = wan::PlatformImpHolder::sharedInstance()->app_monitor.load();
        wan::PlatformImpHolder::sharedInstance()->app_monitor = monitor;
        presenter = std::static_pointer_cast<wan::SessionListPresenter>(
            zorvel_gen::SessionListPresenter::CreateInstance(w.world.account, screen));
    }
    ~ListWorld() {
        presenter.reset();
        drainMain();
        wan::PlatformImpHolder::sharedInstance()->app_monitor = savedMonitor;
    }

    std::shared_ptr<wan::Folder> folder(const std::string& id) { return w.world.folder(id); }
    std::shared_ptr<acd::Model> shown() {
        return std::static_pointer_cast<acd::ProxyModel>(presenter->proxyModel())->sourceModel();
    }
    uint32_t rows() { return presenter->proxyModel()->numberOfObjects(); }
    // Waits until the screen was told `entry` `count` times in all.
    bool waitFor(const std::string& entry, size_t count = 1) {
        return runMainUntil([&] { return screen->journal.count(entry) >= count; });
    }
    size_t costs() { return monitor->costs().size(); }
    // Lets the database's writes and "main" run dry.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            quenrak::test::flushWrites(w.world.database);
            drainMain();
        }
    }
    // Files `count` mails a minute apart, one conversation each, in the
    // service folder and syncs them; their ids, oldest first.
    std::vector<std::string> fill(const std::string& folderId, size_t count, const std::string& prefix) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < count; ++i) {
            auto mail = mailworld::serverMail(prefix + std::to_string(i), "a@example.com",
                                              1700000000000 + int64_t(i) * 60000);
            mail["sessionId"] = prefix + "-s" + std::to_string(i);
            ids.push_back(w.world.file(folderId, mail));
        }
        EXPECT_TRUE(w.world.sync(folderId).ok);
        quenrak::test::flushWrites(w.world.database);
        drainMain();
        return ids;
    }

    moduleworld::ModuleWorld w;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<CostMonitor> monitor = std::make_shared<CostMonitor>();
    std::shared_ptr<zorvel_gen::AppMonitor> savedMonitor;
    std::shared_ptr<wan::SessionListPresenter> presenter;
};

// In-memory rows for the row-level tests.
inline std::shared_ptr<wan::Attendee> person(const std::string& name, const std::string& email,
                                             const std::string& pinyin = "") {
    auto attendee = std::make_shared<wan::MutableAttendee>();
    attendee->setName(name);
    attendee->setEmail(email);
    attendee->setPinYinName(pinyin);
    return attendee;
}

}  // namespace sessionlistworld
