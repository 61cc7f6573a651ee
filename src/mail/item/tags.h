// `wan::Tags`: the tags of one mail or conversation as the reader shows
// them: one tag item per value of the row's tag set other than the flag
// values "1" and "2" and the local important value "11", in the set's
// order. Each item takes its row from the account's tag cache; a value the
// user-tag list does not hold ("6", a moxbin tag) still gets an item, without
// a row.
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
class TagItem;

// The flag and importance values of a tag set, which are not user tags.
bool IsFixedTagValue(const std::string& value);
// How many values of the set are user tags.
int32_t CustomTagCount(const std::set<std::string>& tags);

class Tags final : public zorvel_gen::Tags {
public:
    Tags(std::shared_ptr<Account> account, const std::set<std::string>& tags);

    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    std::shared_ptr<zorvel_gen::TagItem> item(int32_t index) override;
    // A collection shows the tags its row carries: nothing is made or added.
    std::shared_ptr<zorvel_gen::TagItem> CreateTag(const std::string& name, int32_t type) override;
    void AddTag(const std::shared_ptr<zorvel_gen::TagItem>& tag) override;

private:
    std::vector<std::shared_ptr<TagItem>> items_;
    const std::shared_ptr<Account> account_;
};

}  // namespace wan
