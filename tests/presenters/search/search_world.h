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
#include "tests/presenters/presenter_world.h"
#include "tests/src/mail/module/module_world.h"

namespace searchworld {

using presenterworld::Journal;
using quenrak::test::runMainUntil;

inline std::string describe(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& list) {
    std::string text = list.empty() ? "" : list.front()->searchTerm();
    for (const auto& item : list) {
        text += "|" + std::to_string(item->scope());
        const auto people = item->attendee();
        if (!people.empty() && people.front() && !people.front()->email().empty()) {
            text += ":" + people.front()->email();
        }
    }
    return text;
}

class SearchScreen final : public zorvel_gen::SessionListInterface {
public:
    void SQLModelChanged() override { journal.add("SQLModelChanged"); }
    void AccountChanged() override { journal.add("AccountChanged"); }
    void LoadMoreFinished(bool more) override { journal.add(std::string("LoadMoreFinished:") + (more ? "1" : "0")); }
    void HasMoreChanged(bool more) override { journal.add(std::string("HasMoreChanged:") + (more ? "1" : "0")); }
    void ShowEmptyView() override { journal.add("ShowEmptyView"); }
    void HideEmptyView() override { journal.add("HideEmptyView"); }
    void ShowLoading(const std::string& text) override { journal.add("ShowLoading:" + text); }
    void HideLoading() override { journal.add("HideLoading"); }
    void ShowNoResultView() override { journal.add("ShowNoResultView"); }
    void hideNoResultView() override { journal.add("hideNoResultView"); }
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& list) override {
        journal.add("suggest:" + describe(list));
    }

    // The notices other than suggestions, in order.
    std::vector<std::string> progress() const {
        std::vector<std::string> out;
        for (const auto& entry : journal.all()) {
            if (entry.rfind("suggest:", 0) != 0) out.push_back(entry);
        }
        return out;
    }

    Journal journal;
};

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
