// One personal contact as the user interface sees it: its values, edits
// that are kept until it is saved, its extension fields, and its save and
// delete. Callbacks are called at most once; code 0 with empty message and
// domain is success.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/contact/zorvel_gen/contact_exts.h"
#include "src/contact/zorvel_gen/directory.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace zorvel_gen {

class ContactItem {
public:
    virtual ~ContactItem() = default;
    virtual std::shared_ptr<FolderItem> folder() = 0;
    virtual std::string itemId() = 0;
    virtual std::string entryId() = 0;
    virtual std::string avatarId() = 0;
    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual std::string email() = 0;
    virtual void setEmail(const std::string& email) = 0;
    virtual std::string firstName() = 0;
    virtual void setFirstName(const std::string& name) = 0;
    virtual std::string middleName() = 0;
    virtual void setMiddleName(const std::string& name) = 0;
    virtual std::string lastName() = 0;
    virtual void setLastName(const std::string& name) = 0;
    virtual std::string mobile() = 0;
    virtual void setMobile(const std::string& mobile) = 0;
    virtual std::string phoneExt() = 0;
    virtual std::string groupName() = 0;
    virtual std::string remark() = 0;
    virtual int32_t type() = 0;
    virtual std::string pinyin() = 0;
    virtual std::string jianpin() = 0;
    virtual std::set<std::string> aliases() = 0;
    virtual std::shared_ptr<ContactExts> extension() = 0;
    // The person's company information with the department loaded, or the
    // request's error.
    virtual void LoadBusinessInfo(const std::shared_ptr<ContactBusinessInfoCallback>& callback,
                                  const std::shared_ptr<BaseErrorCallback>& failure) = 0;
    virtual void Save(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
