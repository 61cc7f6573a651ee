// The contact item of a person who is not one of the user's own contacts:
// a member of the company directory or an entry of the system address book.
// It cannot be edited or stored (`Save` and `Delete` answer "read-only
// contact"); `LoadBusinessInfo` fetches the person's business card from the
// service every time, refreshing the cached row.
#pragma once

#include <memory>
#include <string>

#include "src/contact/zorvel_gen/address_book.h"
#include "src/contact/zorvel_gen/contact_item.h"

namespace wan {

class Account;
class Member;

class EnterpriseContactItem final : public zorvel_gen::ContactItem,
                                    public std::enable_shared_from_this<EnterpriseContactItem> {
public:
    static constexpr int32_t kReadOnlyCode = 1;

    EnterpriseContactItem(std::shared_ptr<Account> account, std::shared_ptr<Member> member);
    EnterpriseContactItem(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::AddressBookEntry> entry);

    std::shared_ptr<zorvel_gen::FolderItem> folder() override { return nullptr; }
    std::string itemId() override { return ""; }
    std::string entryId() override { return ""; }
    std::string avatarId() override { return ""; }
    std::string name() override;
    void setName(const std::string&) override {}
    std::string email() override;
    void setEmail(const std::string&) override {}
    std::string firstName() override { return ""; }
    void setFirstName(const std::string&) override {}
    std::string middleName() override { return ""; }
    void setMiddleName(const std::string&) override {}
    std::string lastName() override { return ""; }
    void setLastName(const std::string&) override {}
    std::string mobile() override;
    void setMobile(const std::string&) override {}
    std::string phoneExt() override { return ""; }
    std::string groupName() override;
    std::string remark() override { return ""; }
    int32_t type() override { return 0; }
    std::string pinyin() override;
    std::string jianpin() override;
    std::set<std::string> aliases() override { return {}; }
    std::shared_ptr<zorvel_gen::ContactExts> extension() override { return nullptr; }
    void LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

private:
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<Member> member_;
    const std::shared_ptr<zorvel_gen::AddressBookEntry> entry_;
};

}  // namespace wan
