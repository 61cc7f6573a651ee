#include "src/mail_common/root/recipients.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace wan {

namespace {
constexpr int32_t kTypeOutsideDomains = 2;
constexpr int32_t kTypeOther = 3;
}  // namespace

RecipientImpl::RecipientImpl(std::shared_ptr<zorvel_gen::User> owner, std::string email, std::string name,
                             int32_t position, int32_t index)
    : owner_(std::move(owner)), email_(std::move(email)), name_(std::move(name)), position_(position), index_(index) {}

std::string RecipientImpl::name() { return name_; }

std::string RecipientImpl::email() { return email_; }

int32_t RecipientImpl::position() { return position_; }

int32_t RecipientImpl::type() {
    if (typeKnown_) return cachedType_;
    cachedType_ = kTypeOther;
    // Accounts of another kind than the service's own, and users whose
    // profile has not arrived yet, cannot be judged; ask again next time.
    if (!owner_ || owner_->type() != 0) return cachedType_;
    const auto profile = owner_->profile();
    if (!profile) return cachedType_;
    cachedType_ = profile->CheckEmailInFriendDomain(email_) ? kTypeOther : kTypeOutsideDomains;
    typeKnown_ = true;
    return cachedType_;
}

int32_t RecipientImpl::status() { return 0; }

bool RecipientImpl::isValid() { return zorvel::StringUtils::isValidEmail(email_); }

void RecipientImpl::Delete() {
    if (auto collection = collection_.lock()) collection->RemoveAt(index_);
}

void RecipientImpl::SetCollection(const std::weak_ptr<ItemCollection>& collection) { collection_ = collection; }

Recipients::Recipients(std::shared_ptr<zorvel_gen::User> owner, int32_t position, bool editable)
    : owner_(std::move(owner)), position_(position), editable_(editable) {}

Recipients::Recipients(std::shared_ptr<zorvel_gen::User> owner,
                       const std::vector<std::shared_ptr<Attendee>>& attendees, int32_t position, bool editable)
    : Recipients(std::move(owner), position, editable) {
    items_.reserve(attendees.size());
    for (const auto& attendee : attendees) {
        const auto index = static_cast<int32_t>(items_.size());
        items_.push_back(attendee ? std::make_shared<RecipientImpl>(owner_, attendee->email(), attendee->name(),
                                                                    position_, index)
                                  : std::make_shared<RecipientImpl>(owner_, "", "", position_, index));
    }
}

int32_t Recipients::count() { return static_cast<int32_t>(items_.size()); }

std::shared_ptr<zorvel_gen::Recipient> Recipients::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

std::shared_ptr<zorvel_gen::Recipient> Recipients::Add(const std::string& email, const std::string& name) {
    if (!editable_) return nullptr;
    // Byte comparison on purpose: the owner decides about letter case.
    for (const auto& existing : items_) {
        if (existing->email() == email) return nullptr;
    }
    auto recipient = CreateRecipient(email, name);
    NotifyChanged();
    return recipient;
}

void Recipients::Clear() {
    if (!editable_) return;
    // Unlinked as they go, as in `RemoveAt`: a later `Delete` of a released
    // recipient would otherwise remove whichever new one took its index.
    while (!items_.empty()) {
        items_.back()->SetCollection({});
        items_.pop_back();
    }
}

void Recipients::RemoveAt(int32_t index) {
    if (index < 0 || index >= count()) return;
    const auto position = static_cast<size_t>(index);
    for (size_t later = position + 1; later < items_.size(); ++later) {
        items_[later]->SetIndex(static_cast<int32_t>(later - 1));
    }
    // Unlinked first, so that a stale `Delete` on it cannot reach the list.
    items_[position]->SetCollection({});
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    NotifyChanged();
}

std::shared_ptr<RecipientImpl> Recipients::CreateRecipient(const std::string& email, const std::string& name) {
    auto recipient = std::make_shared<RecipientImpl>(owner_, email, name, position_, count());
    recipient->SetCollection(weak_from_this());
    items_.push_back(recipient);
    return recipient;
}

void Recipients::SetChangeListener(const std::weak_ptr<IChangeListener>& listener) { changeListener_ = listener; }

void Recipients::NotifyChanged() {
    if (auto listener = changeListener_.lock()) listener->OnChanged(kChangeFlags);
}

}  // namespace wan
