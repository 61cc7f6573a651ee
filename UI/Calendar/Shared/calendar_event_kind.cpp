/*
 * Tells an event's kind from its recurrence record and finds the name to show for an attendee.
 * Both attendee overloads reduce their record to a name and an address and share one lookup path.
 * That path builds a placeholder, asks the replacement lookup if one is set or else the module,
 * and discards the answer when no account was reported.
 */
#include "UI/Calendar/Shared/calendar_event_kind.h"

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/assistant/wan_display_name.h"
#include "bridge/records/wan_calendar_recurrence.h"

namespace kvm {
namespace {

// Contacts, the organisation and the service's names.
constexpr qint32 kAllMatchDomains = 255;

// The account flag is written before any return, so the caller can tell "no account" from an empty
// name. With an account but no module, the placeholder is used, then the bare address.
QString moduleLookup(const QString& email, const QString& placeholder, bool* hasAccount) {
    const auto account = sdkContext().firstAccount();
    *hasAccount = account.has_value();
    if (!account) return {};
    auto module = WANDisplayNameModule::GetInstance();
    if (!module) return placeholder.isEmpty() ? email : placeholder;
    return module->displayNameFromMemoryCache(email, placeholder, kAllMatchDomains, *account);
}

// Created on first use; an empty function here means the module's lookup is used.
DisplayNameLookup& installedLookup() {
    static DisplayNameLookup lookup;
    return lookup;
}

QString lookUp(const QString& name, const QString& email) {
    const QString placeholder = displayNamePlaceholder(name, email);
    bool hasAccount = false;
    const auto& lookup = installedLookup();
    const QString found = lookup ? lookup(email, placeholder, &hasAccount) : moduleLookup(email, placeholder, &hasAccount);
    // The flag outranks the text: a replacement lookup that returns a name but leaves the flag
    // false still yields an empty one.
    if (!hasAccount) return QString();
    return found;
}

}  // namespace

WANCalendarRecurrence recurrenceOf(const WANCalendarEvent& event) {
    if (event.isNull()) return {};
    const QVariant value = event.recurrenceRule();
    // A rule set on an edited event crosses as its writable wrapper.
    if (value.canConvert<WANMutableCalendarRecurrence>()) return value.value<WANMutableCalendarRecurrence>();
    return value.value<WANCalendarRecurrence>();
}

qint64 eventType(const WANCalendarEvent& event) {
    const WANCalendarRecurrence rule = recurrenceOf(event);
    if (rule.isNull()) return 0;
    // Tested before the frequency, so a changed occurrence is 2 whatever its frequency. After
    // that, a frequency of -4 counts as a single event even though a record exists.
    if (rule.recurIDForException() != 0) return 2;
    return rule.freq() == -4 ? 0 : 1;
}

QString displayNamePlaceholder(const QString& name, const QString& email) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    // A name of blanks only ends up here. An address that begins with "@" gives an empty
    // placeholder, since the index is then 0 and not negative.
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

void setDisplayNameLookup(DisplayNameLookup lookup) { installedLookup() = std::move(lookup); }

QString wan_displayName(const WANCalendarAttendee& attendee) {
    if (attendee.isNull()) return lookUp(QString(), QString());
    return lookUp(attendee.name(), attendee.email());
}

QString wan_displayName(const WANAttendee& attendee) {
    if (attendee.isNull()) return lookUp(QString(), QString());
    return lookUp(attendee.name(), attendee.email());
}

}  // namespace kvm
