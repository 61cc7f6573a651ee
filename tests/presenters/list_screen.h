// A mail list screen for the presenter tests: every notice goes into one
// journal text, the operation, then ":" and its argument where it has one
// ("HasMoreChanged:1", "ShowLoading:", "suggest:<term>|<scope>:<email>...").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/session_list_interface.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"
#include "tests/presenters/presenter_world.h"

namespace presenterworld {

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

class ListScreen final : public zorvel_gen::SessionListInterface {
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

}  // namespace presenterworld
