// `wan::Tags`: the user tags of one mail or conversation as the reader shows
// them: one tag item per value of the row's tag set other than the flag
// values "1" and "2" and the importance value "11", in the set's order.
//
// The tag kit fills in names and colours from its cache; until it is in the
// process the items carry their values only.
//
// Threads: never changes after construction; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class Account;

// The flag and importance values of a tag set, which are not user tags.
bool IsFixedTagValue(const std::string& value);
// How many values of the set are user tags.
int32_t CustomTagCount(const std::set<std::string>& tags);

class Tags final : public zorvel_gen::Tags {
public:
    Tags(std::shared_ptr<Account> account, const std::set<std::string>& tags);

    int32_t count() override { return static_cast<int32_t>(values_.size()); }
    std::shared_ptr<zorvel_gen::TagItem> item(int32_t index) override;
    const std::vector<std::string>& values() const { return values_; }

private:
    const std::shared_ptr<Account> account_;
    std::vector<std::string> values_;
};

}  // namespace wan
