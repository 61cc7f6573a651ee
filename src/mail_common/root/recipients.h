// `wan::Recipients`: one in-memory address list of a mail or a meeting, and
// `wan::RecipientImpl`: one address in it. No database row changes when the
// list is edited; an owner that edits addresses (a compose or meeting draft)
// registers as the list's change listener and hears of additions and
// removals.
//
// Threads: no locks. A list and its recipients are used on the thread of
// the list's owner; the listener is called synchronously there.
//
// A recipient is linked (weakly) to its list only while it is in it: a
// recipient that left (`RemoveAt`, `Clear`) is unlinked, so that `Delete` on
// it, or a second `Delete`, can never take out whichever other address now
// sits at its old index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attendee.h"
#include "src/mail_common/zorvel_gen/recipients.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace wan {

// What a recipient reaches its list through.
class ItemCollection {
public:
    virtual ~ItemCollection() = default;
    // Removes the item at `index`; any other index changes nothing. Named
    // for the position it takes, which a name like RemoveItem would hide.
    virtual void RemoveAt(int32_t index) = 0;
};

// Implemented by the owner of an editable list.
class IChangeListener {
public:
    virtual ~IChangeListener() = default;
    // The recipients list always passes 2.
    virtual void OnChanged(int32_t flags) = 0;
};

class RecipientImpl : public zorvel_gen::Recipient {
public:
    RecipientImpl(std::shared_ptr<zorvel_gen::User> owner, std::string email, std::string name, int32_t position,
                  int32_t index);

    std::string name() override;
    std::string email() override;
    int32_t position() override;
    // 2 when the owner's profile places the address outside the user's
    // domains, else 3. Only an answer from a profile is kept for good: until
    // the owner has one, every call asks again.
    int32_t type() override;
    int32_t status() override;
    bool isValid() override;
    void Delete() override;

    // An empty reference unlinks the recipient.
    void SetCollection(const std::weak_ptr<ItemCollection>& collection);
    int32_t index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }

private:
    const std::shared_ptr<zorvel_gen::User> owner_;
    const std::string email_;
    const std::string name_;
    std::weak_ptr<ItemCollection> collection_;
    const int32_t position_;
    int32_t index_;
    int32_t cachedType_ = 3;
    bool typeKnown_ = false;
};

// Always owned by a shared pointer (recipients link to it weakly).
class Recipients : public zorvel_gen::Recipients,
                   public ItemCollection,
                   public std::enable_shared_from_this<Recipients> {
public:
    static constexpr int32_t kChangeFlags = 2;

    // An empty list (compose draft, meeting draft, event view).
    Recipients(std::shared_ptr<zorvel_gen::User> owner, int32_t position, bool editable);
    // One recipient per row, in row order, indexes 0, 1, 2, ... (a mail's
    // list, read-only). These recipients are not linked: a stored mail's
    // addresses cannot delete themselves.
    Recipients(std::shared_ptr<zorvel_gen::User> owner, const std::vector<std::shared_ptr<Attendee>>& attendees,
               int32_t position, bool editable);

    int32_t count() override;
    std::shared_ptr<zorvel_gen::Recipient> item(int32_t index) override;
    std::shared_ptr<zorvel_gen::Recipient> Add(const std::string& email, const std::string& name) override;
    // Empties an editable list without telling the listener.
    void Clear() override;
    // Tells the listener when an item was removed; the list's editable flag
    // is not consulted (the event view removes through it).
    void RemoveAt(int32_t index) override;

    // Appends a linked recipient with the list's owner and position, without
    // checking the editable flag or duplicates and without telling the
    // listener.
    std::shared_ptr<RecipientImpl> CreateRecipient(const std::string& email, const std::string& name);
    void SetChangeListener(const std::weak_ptr<IChangeListener>& listener);

private:
    void NotifyChanged();

    const std::shared_ptr<zorvel_gen::User> owner_;
    std::vector<std::shared_ptr<RecipientImpl>> items_;
    std::weak_ptr<IChangeListener> changeListener_;
    const int32_t position_;
    const bool editable_;
};

}  // namespace wan
