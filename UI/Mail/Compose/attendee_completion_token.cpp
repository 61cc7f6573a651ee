/*
 * Wraps the presenter's shared token so that the address fields can copy it, compare it and carry
 * it inside a `QVariant`. Copies of a wrapper point at the same core token, so a mark set through
 * one shows in the others. A wrapper without a core is null: its getters answer with empty strings
 * or false, and setting its mark does nothing.
 */
#include "UI/Mail/Compose/attendee_completion_token.h"

#include <QHash>

#include "bridge/records/wan_calendar_attendee.h"
#include "presenters/zorvel_gen/attendee_token.h"

namespace {

QString tokenText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WANAttendeeToken::WANAttendeeToken(std::shared_ptr<zorvel_gen::AttendeeToken> core) : core_(std::move(core)) {}

WANAttendeeToken WANAttendeeToken::GenerateAttendeeToken(const QString& address, const QString& name) {
    return WANAttendeeToken(
        zorvel_gen::AttendeeToken::GenerateAttendeeToken(address.toStdString(), name.toStdString()));
}

QString WANAttendeeToken::name() const { return core_ ? tokenText(core_->name()) : QString(); }
QString WANAttendeeToken::email() const { return core_ ? tokenText(core_->email()) : QString(); }
QString WANAttendeeToken::displayString() const { return core_ ? tokenText(core_->displayString()) : QString(); }
bool WANAttendeeToken::isValid() const { return core_ && core_->isValid(); }
bool WANAttendeeToken::isAppend() const { return core_ && core_->isAppend(); }

void WANAttendeeToken::setIsAppend(bool append) const {
    if (core_) core_->setIsAppend(append);
}

// Two null tokens are equal; a null one differs from any token with a core, even one whose address
// is empty.
bool WANAttendeeToken::operator==(const WANAttendeeToken& other) const {
    if (!core_ || !other.core_) return !core_ && !other.core_;
    return core_->email() == other.core_->email();
}

WANMutableCalendarAttendee WANAttendeeToken::toCalendarAttendee() const {
    WANMutableCalendarAttendee attendee;
    attendee.setEmail(email());
    attendee.setName(name());
    return attendee;
}

WANAttendeeToken WANAttendeeToken::fromVariant(const QVariant& value) {
    if (!isToken(value)) return {};
    return value.value<WANAttendeeToken>();
}

// The type must match exactly, with no conversion. A variant that holds a null token counts as no
// token.
bool WANAttendeeToken::isToken(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<WANAttendeeToken>() && !value.value<WANAttendeeToken>().isNull();
}

// Null tokens are skipped, so three tokens with one null give two entries and positions may differ
// from the input's.
std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>> WANAttendeeToken::toCore(
    const QList<WANAttendeeToken>& tokens) {
    std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>> out;
    out.reserve(static_cast<size_t>(tokens.size()));
    for (const auto& token : tokens) {
        if (token.core_) out.push_back(token.core_);
    }
    return out;
}

QList<WANAttendeeToken> WANAttendeeToken::fromCore(
    const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens) {
    QList<WANAttendeeToken> out;
    out.reserve(static_cast<qsizetype>(tokens.size()));
    for (const auto& token : tokens) {
        if (token) out.append(WANAttendeeToken(token));
    }
    return out;
}

// Uses the address alone, as operator== does; adding the name would give equal tokens different
// hashes.
size_t qHash(const WANAttendeeToken& token, size_t seed) { return qHash(token.email(), seed); }
