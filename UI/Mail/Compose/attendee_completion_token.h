// `WANAttendeeToken`: one recipient as the address fields hold it, a value
// over the presenter's token (name, address, the address check's verdict
// fixed at creation, and the presenter's `isAppend` mark). Tokens travel
// through the token fields inside `QVariant`s.
//
// Two tokens are equal, and hash alike, exactly when their addresses are
// equal as strings (case matters); the names play no part. GUI thread.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

namespace zorvel_gen {
class AttendeeToken;
}
class WANMutableCalendarAttendee;

class WANAttendeeToken {
public:
    WANAttendeeToken() = default;
    explicit WANAttendeeToken(std::shared_ptr<zorvel_gen::AttendeeToken> core);

    // A new token, address first, then name; valid when the service's
    // address check passes the address.
    static WANAttendeeToken GenerateAttendeeToken(const QString& address, const QString& name);

    bool isNull() const { return !core_; }
    const std::shared_ptr<zorvel_gen::AttendeeToken>& toCore() const { return core_; }

    QString name() const;
    QString email() const;
    QString displayString() const;
    bool isValid() const;
    bool isAppend() const;
    void setIsAppend(bool append) const;

    bool operator==(const WANAttendeeToken& other) const;

    // A new calendar attendee with the token's address and name, for an
    // event's attendee list.
    WANMutableCalendarAttendee toCalendarAttendee() const;

    QVariant toVariant() const { return QVariant::fromValue(*this); }
    // The token a variant holds; a null token for anything else.
    static WANAttendeeToken fromVariant(const QVariant& value);
    static bool isToken(const QVariant& value);

    static std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>> toCore(const QList<WANAttendeeToken>& tokens);
    static QList<WANAttendeeToken> fromCore(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens);

private:
    std::shared_ptr<zorvel_gen::AttendeeToken> core_;
};

size_t qHash(const WANAttendeeToken& token, size_t seed = 0);

Q_DECLARE_METATYPE(WANAttendeeToken)
