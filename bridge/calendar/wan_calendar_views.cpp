/*
 * Holds the view operations that need a closure, a narrower core type or a value built by hand:
 * refreshing the access right to an occurrence, copying it into a draft or a mail, and setting a
 * draft's organizer. They test the core object first and call it under a guard, so a null object
 * or a throw in a copy gives a null value.
 */
#include "bridge/calendar/wan_calendar_views.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_draft.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/zorvel_gen/calendar_event_draft.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "src/mail_common/root/address_entry.h"

// The forwarders that follow the rules are generated (wan_calendar_views_ops.cpp,
// from wan_calendar_views.proxy.json); here are the operations with something
// of their own.

// ---- WANCalendarInstanceItem

void WANCalendarInstanceItem::RefreshAccessAuthority(QObject* receiver,
                                                     std::shared_ptr<WANCalendarAccessCallback> callback) {
    // A null item returns without calling back, so a caller that waits for the code tests isNull()
    // first.
    if (!core_) return;
    std::shared_ptr<zorvel_gen::CalendarAccessCallback> closure;
    if (callback) {
        using AccessClosure = bridge::Closure<zorvel_gen::CalendarAccessCallback, bridge::Shots::Once, int32_t>;
        // The closure captures the callback, so the caller may drop its own pointer while the
        // answer is pending.
        closure = AccessClosure::make(receiver, [callback](int32_t level) { callback->call(level); });
    }
    bridge::guardedVoid("InstanceItem.RefreshAccessAuthority", [&] { core_->RefreshAccessAuthority(closure); });
}

WANCalendarEventDraft WANCalendarInstanceItem::Copy() const {
    // A system calendar's occurrence has neither: it is not the user's.
    const auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(core_);
    // A null item fails the cast too, so it gets the same null draft as a system occurrence.
    if (!own) return WANCalendarEventDraft();
    return WANCalendarEventDraft(bridge::guarded(
        "InstanceItem.Copy", [&]() -> std::shared_ptr<zorvel_gen::CalendarEventDraft> { return own->Copy(); }));
}

WANMailDraft WANCalendarInstanceItem::ForwardAsMail() const {
    const auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(core_);
    if (!own) return WANMailDraft();
    return WANMailDraft(bridge::guarded("InstanceItem.ForwardAsMail",
                                        [&]() -> std::shared_ptr<zorvel_gen::MailDraft> { return own->ForwardAsMail(); }));
}

// ---- WANCalendarEventDraft

void WANCalendarEventDraft::setOrganizer(const WANAddressEntry& organizer) {
    // The entry crosses by its address and name (null: no organizer).
    std::shared_ptr<zorvel_gen::AddressEntry> entry;
    if (!organizer.isNull()) {
        // The draft gets a new entry made from the two texts, not the core object behind
        // organizer.
        entry = std::make_shared<wan::AddressEntry>(bridge::toStd(organizer.email()), bridge::toStd(organizer.name()),
                                                    nullptr);
    }
    if (core_) bridge::guardedVoid("Draft.setOrganizer", [&] { core_->set_organizer(entry); });
}
