/*
 * Starts the contact module's search with the finder's settings and wraps the reported rows as
 * items of its user, for single domains and for the closing list of all domains.
 */
#include "src/contact/search/contact_finder.h"

#include <vector>

#include "src/contact/item/contact_item.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

std::vector<std::shared_ptr<zorvel_gen::ContactItem>> itemsOf(const std::shared_ptr<User>& user,
                                                              const ContactModuleSeams::ContactRows& rows) {
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items;
    items.reserve(rows.size());
    for (const auto& row : rows) items.push_back(std::make_shared<ContactItem>(user, row));
    return items;
}

}  // namespace

std::shared_ptr<zorvel_gen::ICancel> ContactFinder::Search(int64_t) {
    std::weak_ptr<ContactFinder> weak = weak_from_this();
    // Captured on its own, since the items need their user while the finder itself is held weakly.
    auto user = user_;
    auto perDomain = [weak, user](const std::string& keyword, int32_t domain, const ContactModuleSeams::ContactRows& rows,
                                  const ContactModuleSeams::ContactRows&) {
        auto self = weak.lock();
        // The callback is read when rows arrive, so one set after the search began gets the later
        // reports; with none set the rows are dropped.
        if (!self || !self->results_) return;
        self->results_->call(keyword, domain, itemsOf(user, rows));
    };
    auto final = [weak, user](const std::string& keyword, const ContactModuleSeams::ContactRows& all) {
        auto self = weak.lock();
        if (!self || !self->results_) return;
        // The value 255 in place of a domain tells the receiver that this is the closing list.
        self->results_->call(keyword, kAllDomainsReport, itemsOf(user, all));
    };
    return ContactModuleSeams::SearchContactsWithReq(keyword_, domain_, limit_, true, flat_,
                                                     user_ ? user_->account() : nullptr, perDomain, final);
}

}  // namespace wan
