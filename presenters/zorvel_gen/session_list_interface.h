// The generated callback interface of the mail list screen. The session
// list presenter shows a folder or tag through it, and the list's search
// controller shows its search through the same kind of object (the
// presenter's search interface). Slot order is the order below.
//
// Which thread calls it is the caller's to say: the list presenter calls on
// "main"; the search controller too, since it moves every result there.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {

class SessionSuggestViewModel;

class SessionListInterface {
public:
    virtual ~SessionListInterface() = default;

    virtual void SQLModelChanged() = 0;
    virtual void AccountChanged() = 0;
    // `hasMore`: more rows may be loaded.
    virtual void LoadMoreFinished(bool hasMore) = 0;
    virtual void HasMoreChanged(bool hasMore) = 0;
    virtual void ShowEmptyView() = 0;
    virtual void HideEmptyView() = 0;
    virtual void ShowLoading(const std::string& text) = 0;
    virtual void HideLoading() = 0;
    virtual void ShowNoResultView() = 0;
    virtual void hideNoResultView() = 0;
    virtual void suggestListChanged(const std::vector<std::shared_ptr<SessionSuggestViewModel>>& suggestions) = 0;
};

}  // namespace zorvel_gen
