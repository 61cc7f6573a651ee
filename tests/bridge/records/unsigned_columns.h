// The 32-bit columns whose numbers the core means as unsigned (kinds,
// states, positions, flags), by table: the Qt side reads them as 64-bit
// numbers widened without sign and keeps the low 32 bits of what it is
// given. The 32-bit columns it reads as 64-bit numbers with their sign keep
// the low 32 bits too.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quenrak::test {

inline const QMap<QString, QStringList>& unsignedColumns() {
    static const QMap<QString, QStringList> columns{
        {"Account", {"emailProtocolType", "accountType", "refreshTokenType"}},
        {"Attachment", {"parentType"}},
        {"BadKeyValue", {"flag"}},
        {"BigAttachment", {"parentType"}},
        {"CalendarAttendee", {"role", "type"}},
        {"CalendarEvent", {"eventClass", "eventStatus"}},
        {"CalendarRecurrence", {"weekStart"}},
        {"Contact", {"type"}},
        {"Folder", {"groupType", "modificationStatus"}},
        {"Mail", {"referType", "flagType"}},
        {"MailReceiver", {"receiverType", "deliverStatus", "position"}},
        {"MailRevokeTaskInfo", {"taskStatus"}},
        {"Tag", {"tagType"}},
    };
    return columns;
}

inline const QMap<QString, QStringList>& signedWideColumns() {
    static const QMap<QString, QStringList> columns{
        {"Calendar", {"type"}},
        {"CalendarAttendee", {"status"}},
        {"CalendarRecurrence", {"freq"}},
        {"FailedRevokeInfo", {"status"}},
        {"Folder", {"type", "collapseStatus"}},
        {"OpenFile", {"lastErrCode"}},
    };
    return columns;
}

// What `table`.`column` written with `sample` reads back.
inline QVariant readBackOf(const QString& table, const QString& column, const QVariant& sample) {
    if (unsignedColumns().value(table).contains(column))
        return QVariant::fromValue(static_cast<qint64>(static_cast<quint32>(sample.toLongLong())));
    if (signedWideColumns().value(table).contains(column))
        return QVariant::fromValue(static_cast<qint64>(static_cast<qint32>(sample.toLongLong())));
    return sample;
}

}  // namespace quenrak::test
