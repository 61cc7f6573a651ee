// A reusable contact search of one user over several domains (1 system
// address book, 2 local contacts, 4 mail attendees, 8 the service): one
// results call per domain that reports, then one with domain 255 carrying
// the merged list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/contact/zorvel_gen/contact_item.h"

namespace zorvel_gen {

class ContactItemsSearchCallback {
public:
    virtual ~ContactItemsSearchCallback() = default;
    virtual void call(const std::string& keyword, int32_t domain,
                      const std::vector<std::shared_ptr<ContactItem>>& contacts) = 0;
};

class ContactFinder {
public:
    virtual ~ContactFinder() = default;
    virtual void setKeyword(const std::string& keyword) = 0;
    virtual void setScope(int32_t scope) = 0;
    virtual void setDomain(int32_t domain) = 0;
    virtual void setPageSize(int32_t size) = 0;
    virtual void setLimit(int32_t limit) = 0;
    virtual void setFlat(bool flat) = 0;
    virtual void setResultsCallback(const std::shared_ptr<ContactItemsSearchCallback>& callback) = 0;
    virtual void setFailureBack(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> Search(int64_t compareOption) = 0;
};

}  // namespace zorvel_gen
