/*
 * Presents one person, held either as a directory member or as an address book entry, through the
 * common contact item interface. The getters look for a member first, then for an entry, and end
 * with an empty string when neither can answer. A business card is fetched in two steps: the email
 * address leads to a company record, and the caller is answered once the department detail for
 * that record has been loaded.
 */
#include "src/contact/directory/enterprise_contact_item.h"

#include <utility>

#include "company_contact.h"
#include "driver/util/pinyin.h"
#include "member.h"
#include "src/contact/item/contact_business_info.h"
#include "src/contact/module/contact_module.h"

namespace wan {

// Leaves `entry_` null, as the other constructor leaves `member_` null. Both fields are const, so
// an item keeps the same source for life.
EnterpriseContactItem::EnterpriseContactItem(std::shared_ptr<Account> account, std::shared_ptr<Member> member)
    : account_(std::move(account)), member_(std::move(member)) {}

EnterpriseContactItem::EnterpriseContactItem(std::shared_ptr<Account> account,
                                             std::shared_ptr<zorvel_gen::AddressBookEntry> entry)
    : account_(std::move(account)), entry_(std::move(entry)) {}

std::string EnterpriseContactItem::name() {
    if (member_) return member_->name();
    return entry_ ? entry_->name() : std::string();
}

std::string EnterpriseContactItem::email() {
    if (member_) return member_->email();
    return entry_ ? entry_->email() : std::string();
}

// A member yields no number here. An entry gives its first phone: {"111", "222"} reads as "111",
// and an empty list as "".
std::string EnterpriseContactItem::mobile() {
    if (member_ || !entry_) return "";
    const auto phones = entry_->phones();
    return phones.empty() ? std::string() : phones.front();
}

std::string EnterpriseContactItem::groupName() { return !member_ && entry_ ? entry_->groupName() : std::string(); }

// For a member the spelling is worked out from the name again at each call; an entry brings its
// own. `jianpin` follows the same split.
std::string EnterpriseContactItem::pinyin() {
    if (member_) return PinyinOfString(member_->name());
    return entry_ ? entry_->pinYin() : std::string();
}

std::string EnterpriseContactItem::jianpin() {
    if (member_) return JianpinOfString(member_->name());
    return entry_ ? entry_->jianPin() : std::string();
}

void EnterpriseContactItem::LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback,
                                             const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    auto module = ContactModule::GetInstance();
    if (!module) {
        if (failure) failure->call(1, "no contact module", "");
        return;
    }
    // The item must already be owned by a shared_ptr: otherwise this pointer is empty and the
    // success branch below drops the record.
    std::weak_ptr<EnterpriseContactItem> weak = weak_from_this();
    const std::string address = email();
    module->getCompanyContactInfo(
        address, account_,
        [weak, callback, address](const std::string&, const std::shared_ptr<CompanyContact>& record) {
            auto self = weak.lock();
            if (!self) return;
            auto info = std::make_shared<ContactBusinessInfo>(self->account_, record);
            // The continuation holds `info` because the local pointer ends with this lambda, while
            // the card is still to be handed to the caller.
            info->LoadDepartmentDetail(address, [info, callback] {
                if (callback) callback->call(info);
            });
        },
        [failure](const std::string&, const ErrorPtr& error) {
            if (failure) failure->call(error->error_code(), error->error_msg(), error->domain());
        });
}

// A directory person is no contact of the user's: the caller hears so
// rather than waiting forever for an answer that never comes.
void EnterpriseContactItem::Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (callback) callback->call(kReadOnlyCode, "read-only contact", "");
}

void EnterpriseContactItem::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (callback) callback->call(kReadOnlyCode, "read-only contact", "");
}

}  // namespace wan
