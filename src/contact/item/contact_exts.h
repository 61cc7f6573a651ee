// A contact's extension fields as an editable, indexed list in memory: the
// contact item fills it from the contact's BadKeyValue rows and turns it
// back into rows when the contact is saved; the list itself never touches
// the database. Each entry's index is its position; an entry holds its list
// weakly, so one that outlives the list deletes nothing.
//
// Threads: used from one thread at a time (the caller's); no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bad_key_value.h"
#include "src/contact/zorvel_gen/contact_exts.h"
#include "src/mail_common/root/recipients.h"

namespace wan {

class ContactExtInfo final : public zorvel_gen::ContactExtInfo {
public:
    ContactExtInfo(std::string key, std::string value, int32_t type, int32_t index)
        : key_(std::move(key)), value_(std::move(value)), type_(type), index_(index) {}

    int32_t type() override { return type_; }
    std::string key() override { return key_; }
    std::string value() override { return value_; }
    void Delete() override;

    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    void setOwner(std::weak_ptr<ItemCollection> owner) { owner_ = std::move(owner); }

private:
    const std::string key_;
    const std::string value_;
    const int32_t type_;
    int32_t index_;
    std::weak_ptr<ItemCollection> owner_;
};

class ContactExts final : public zorvel_gen::ContactExts,
                          public ItemCollection,
                          public std::enable_shared_from_this<ContactExts> {
public:
    int32_t count() override { return static_cast<int32_t>(entries_.size()); }
    std::shared_ptr<zorvel_gen::ContactExtInfo> item(int32_t index) override;
    std::shared_ptr<zorvel_gen::ContactExtInfo> Add(int32_t type, const std::string& key,
                                                    const std::string& value) override;
    void Remove(int32_t index) override;
    void RemoveAll() override { entries_.clear(); }
    void RemoveAt(int32_t index) override { Remove(index); }

    // Appends one entry per row, in the given order.
    void LoadFromBadKeyValues(const std::vector<std::shared_ptr<BadKeyValue>>& rows);
    // One new row per entry (bound to no database, no owner), in order.
    std::vector<std::shared_ptr<MutableBadKeyValue>> ToBadKeyValues() const;

private:
    std::vector<std::shared_ptr<ContactExtInfo>> entries_;
};

}  // namespace wan
