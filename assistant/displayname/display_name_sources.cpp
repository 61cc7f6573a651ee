/*
 * Looks an address up in the local contacts, through an installed search function if there is one
 * and otherwise through the contact module, whose rows it reduces to at most one pair of names.
 */
#include "assistant/displayname/display_name_sources.h"

#include <mutex>
#include <utility>

#include "contact.h"
#include "src/contact/module/contact_module.h"

namespace wan {

namespace {

std::mutex& contactSeamMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference may be used only while `contactSeamMutex` is held. Being a function-local static,
// the function exists from its first use, whatever the order of static initialisation.
DisplayNameContactSeam::Search& contactSeamSearch() {
    static DisplayNameContactSeam::Search search;
    return search;
}

// Equality of the lower-cased e-mail column (compare option 3, scope 8) in
// the personal contact folders, one result asked for.
constexpr int32_t kEqualLowered = 3;
constexpr int32_t kEmailColumn = 8;
constexpr int32_t kPersonalFolder = 100;
constexpr int32_t kPersonalSubfolder = 104;

void searchContactModule(const std::string& address, const std::shared_ptr<Account>& account,
                         DisplayNameContactSeam::Found found, DisplayNameContactSeam::Failed failed) {
    auto contacts = ContactModule::GetInstance();
    if (!contacts) {
        if (failed) failed();
        return;
    }
    contacts->searchLocalContactsWithCompareOption(
        address, kEqualLowered, kEmailColumn, {kPersonalFolder, kPersonalSubfolder}, 0, 1, false, account,
        [found = std::move(found)](const ContactModule::Contacts& rows) {
            std::vector<ContactDisplayName> names;
            // No row, or a null first row, leaves the list empty and still ends in `found`: an
            // unknown address is an answer, not a failure.
            if (!rows.empty() && rows.front()) names.push_back({rows.front()->displayName(), rows.front()->name()});
            if (found) found(names);
        },
        [failed = std::move(failed)](const ErrorPtr&) {
            // The error itself is dropped; the caller learns only that the search failed.
            if (failed) failed();
        });
}

}  // namespace

void DisplayNameContactSeam::SetSearch(Search search) {
    std::lock_guard<std::mutex> lock(contactSeamMutex());
    // A search that has already copied the old function out finishes with it.
    contactSeamSearch() = std::move(search);
}

void DisplayNameContactSeam::SearchLocalContact(const std::string& address, const std::shared_ptr<Account>& account,
                                                Found found, Failed failed) {
    Search search;
    {
        std::lock_guard<std::mutex> lock(contactSeamMutex());
        search = contactSeamSearch();
    }
    // Calling an empty `std::function` would throw, so emptiness selects the contact module.
    if (search) {
        search(address, account, std::move(found), std::move(failed));
    } else {
        searchContactModule(address, account, std::move(found), std::move(failed));
    }
}

}  // namespace wan
