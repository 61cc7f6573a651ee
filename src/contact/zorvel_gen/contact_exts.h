// A contact's extension fields as the user interface edits them: an indexed
// list of entries (kind, name, value), each able to delete itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zorvel_gen {

class ContactExtInfo {
public:
    virtual ~ContactExtInfo() = default;
    virtual int32_t type() = 0;
    virtual std::string key() = 0;
    virtual std::string value() = 0;
    // Removes the entry from its list, when the list still exists.
    virtual void Delete() = 0;
};

class ContactExts {
public:
    virtual ~ContactExts() = default;
    virtual int32_t count() = 0;
    // Null for an index outside 0 to count - 1.
    virtual std::shared_ptr<ContactExtInfo> item(int32_t index) = 0;
    virtual std::shared_ptr<ContactExtInfo> Add(int32_t type, const std::string& key, const std::string& value) = 0;
    // Later entries move up; an index outside the list changes nothing.
    virtual void Remove(int32_t index) = 0;
    virtual void RemoveAll() = 0;
};

}  // namespace zorvel_gen
