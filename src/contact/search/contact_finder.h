// A contact finder of one user: it runs the contact module's multi-domain
// search with its settings and turns every reported row into a contact
// item. The search reports no failure. A search of a finder that has been
// released delivers nothing more.
//
// Threads: `Search` returns at once; results come where the module reports
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/contact/zorvel_gen/contact_finder.h"

namespace wan {

class User;

class ContactFinder final : public zorvel_gen::ContactFinder, public std::enable_shared_from_this<ContactFinder> {
public:
    static constexpr int32_t kAllDomainsReport = 255;

    explicit ContactFinder(std::shared_ptr<User> user) : user_(std::move(user)) {}

    void setKeyword(const std::string& keyword) override { keyword_ = keyword; }
    void setScope(int32_t scope) override { scope_ = scope; }
    void setDomain(int32_t domain) override { domain_ = domain; }
    void setPageSize(int32_t size) override { pageSize_ = size; }
    void setLimit(int32_t limit) override { limit_ = limit; }
    void setFlat(bool flat) override { flat_ = flat; }
    void setResultsCallback(const std::shared_ptr<zorvel_gen::ContactItemsSearchCallback>& callback) override {
        results_ = callback;
    }
    void setFailureBack(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override { failure_ = callback; }
    // The compare option is accepted and not used.
    std::shared_ptr<zorvel_gen::ICancel> Search(int64_t compareOption) override;

private:
    const std::shared_ptr<User> user_;
    std::shared_ptr<zorvel_gen::ContactItemsSearchCallback> results_;
    std::shared_ptr<zorvel_gen::BaseErrorCallback> failure_;
    std::string keyword_;
    int32_t pageSize_ = 50;
    int32_t domain_ = 0;
    int32_t scope_ = 0;
    int32_t limit_ = 50;
    bool flat_ = false;
};

}  // namespace wan
