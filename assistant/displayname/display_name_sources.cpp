#include "assistant/displayname/display_name_sources.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

std::mutex& contactSeamMutex() {
    static std::mutex mutex;
    return mutex;
}

DisplayNameContactSeam::Search& contactSeamSearch() {
    static DisplayNameContactSeam::Search search;
    return search;
}

}  // namespace

void DisplayNameContactSeam::SetSearch(Search search) {
    std::lock_guard<std::mutex> lock(contactSeamMutex());
    contactSeamSearch() = std::move(search);
}

void DisplayNameContactSeam::SearchLocalContact(const std::string& address, const std::shared_ptr<Account>& account,
                                                Found found, Failed failed) {
    Search search;
    {
        std::lock_guard<std::mutex> lock(contactSeamMutex());
        search = contactSeamSearch();
    }
    if (search) {
        search(address, account, std::move(found), std::move(failed));
    } else if (failed) {
        failed();
    }
}

}  // namespace wan
