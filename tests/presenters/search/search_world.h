// Shared pieces of the search tests.
//
// `SearchScreen`: the mail list screen as the search controller sees it;
// every notice goes to a journal, suggestions as "suggest:<term>|<scope>
// [:<address>]|...".
//
// `SearchWorld`: the real mail module over a synced user database and the
// local test service, with a reachability service driven by hand (injected
// before the SDK starts, so that the network queues follow it too), a
// screen and a search controller on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attendee.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "presenters/search/session_search_controller.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"
#include "tests/presenters/list_screen.h"
#include "tests/presenters/presenter_world.h"
#include "tests/src/mail/module/module_world.h"

namespace searchworld {

using presenterworld::Journal;
using quenrak::test::runMainUntil;

using presenterworld::describe;
using SearchScreen = presenterworld::ListScreen;

// Sets the reachability service for the life of the world.
struct InjectedReachability {
    InjectedReachability() { zorvel_gen::NetworkTools::injectNetworkMsg(service); }
    ~InjectedReachability() { zorvel_gen::NetworkTools::injectNetworkMsg(nullptr); }
    std::shared_ptr<zorvel::platform::ManualNetworkReachability> service =
        zorvel::platform::ManualNetworkReachability::create();
};

class SearchWorld {
public:
    SearchWorld() {
        controller = std::make_shared<wan::SessionSearchController>(w.world.account, screen,
                                                                    std::weak_ptr<wan::SessionSearchDelegate>());
    }
    ~SearchWorld() { controller.reset(); }

    void offline() { reachability.service->setStatus(zorvel_gen::NetworkStatus::kNotReachable); }

    // Files `count` mails on the service's inbox, subjects `prefix` and a
    // number, a minute apart; stored nowhere else.
    void fileOnService(size_t count, const std::string& prefix, const std::string& folderId = "1") {
        for (size_t i = 0; i < count; ++i) {
            w.world.file(folderId, mailworld::serverMail(prefix + " " + std::to_string(i), "a@example.com",
                                                         1700000000000 + int64_t(i) * 60000));
        }
    }

    // The search requests the service received.
    std::vector<mailworld::json> searches() { return w.requests("v1/items/search"); }

    // Waits for the screen to hold `entry` `times` times.
    bool waitFor(const std::string& entry, size_t times = 1) {
        return runMainUntil([&] { return screen->journal.count(entry) >= times; });
    }
    // Waits for the result proxy to show `rows` rows.
    bool waitForRows(uint32_t rows) {
        auto proxy = controller->searchProxyModel();
        return runMainUntil([&] { return proxy->numberOfObjects() == rows; });
    }
    void settle() {
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
    }

    InjectedReachability reachability;
    moduleworld::ModuleWorld w;
    std::shared_ptr<SearchScreen> screen = std::make_shared<SearchScreen>();
    std::shared_ptr<wan::SessionSearchController> controller;
};

}  // namespace searchworld
