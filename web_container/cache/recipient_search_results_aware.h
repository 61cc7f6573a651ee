// Told the answers of recipient searches and recent-recipient lists, so
// that it can follow the departments of the recipients they name. The
// answers are the web-page texts of "recipient/getRecipientResolveData" and
// "recipient/getRecentRecipientList" ({"dataList": [{"departmentId", ...}]}).
#pragma once

#include <string>

namespace wan {

class RecipientSearchResultsAware {
public:
    virtual ~RecipientSearchResultsAware() = default;
    // A search answer: its recipients' departments are added.
    virtual void OnRecipientSearchFinish(const std::string& result) = 0;
    // A recent-recipient list: it replaces what earlier lists and searches
    // added.
    virtual void OnRecentRecipientsLoad(const std::string& result) = 0;
};

}  // namespace wan
