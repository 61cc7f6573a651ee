// How the mail screens show folders and tags: a folder's name, icon and
// yes/no rules (may mail be moved here, searched, shown as conversations,
// counted unread, announced on the desktop), a tag's name, the colours of
// calendar folders, and the process-wide map from a system folder's type to
// its row id.
//
// The rules are plain functions of a folder's columns, with overloads over
// the bridge's row wrappers: the bridge's folder and tag are value types of
// their own, which a screen's code does not extend. The two caches (`FolderColorCache`,
// `FolderTypeRidMap`) belong to the GUI thread; they are not locked. The
// type map alone may be told to empty itself from another thread: it does
// so on the GUI thread, so a reader there never sees it change under it.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSettings>
#include <QString>
#include <functional>
#include <optional>

#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_tag.h"

namespace mailsession {

// Folder types the rules know (the `type` column).
namespace folder_type {
inline constexpr qint64 kInbox = 0;
inline constexpr qint64 kRecentRead = 1;
inline constexpr qint64 kFlagged = 2;
inline constexpr qint64 kDrafts = 3;
inline constexpr qint64 kSent = 4;
inline constexpr qint64 kTrash = 5;
inline constexpr qint64 kSpam = 6;
inline constexpr qint64 kOutbox = 7;
inline constexpr qint64 kUnread = 11;
inline constexpr qint64 kContacts = 100;
inline constexpr qint64 kDefaultCalendar = 200;
}  // namespace folder_type

// The service's own tag values; "6" and "11" both mark important mail.
namespace tag_value {
inline const QString kRedFlag = QStringLiteral("1");
inline const QString kTwo = QStringLiteral("2");
inline const QString kImportant = QStringLiteral("6");
inline const QString kImportantStar = QStringLiteral("11");
}  // namespace tag_value

// The desktop notification modes of the settings centre.
namespace notification_mode {
inline constexpr qint64 kChosenFolders = 0;
inline constexpr qint64 kAllFolders = 1;
inline constexpr qint64 kNoFolder = 2;
}  // namespace notification_mode

// The display name of a folder: the localised name of a known type; a
// contacts folder (100) has one only when named "all" (else no name at
// all, not an empty one); every other folder its own `name`.
std::optional<QString> displayName(qint64 type, const QString& name);
std::optional<QString> displayName(const WANFolder& folder);
// The default calendar's localised name, else the folder's name.
QString calendarFolderName(const WANFolder& folder);

// The icon-font glyph name and colour of a folder type.
QString iconName(qint64 type);
QColor iconColor(qint64 type);
// The folder's glyph, 64 wide; `selected` draws the same image.
QImage iconImage(const WANFolder& folder, bool selected = false);

bool isInbox(qint64 type);
// Types 0 to 7 and 11.
bool isSystemFolder(qint64 type);
bool canMoveTo(qint64 type);
bool canSearch(qint64 type);
bool shouldShowSession(qint64 type, bool isLocalFolder);
bool shouldShowUnreadCount(qint64 type, bool isLocalFolder);
// `mode` is the settings centre's desktop notification mode.
bool shouldShowNotification(qint64 type, bool shouldPush, qint64 mode);

bool isInbox(const WANFolder& folder);
bool isSystemFolder(const WANFolder& folder);
bool canMoveTo(const WANFolder& folder);
bool canSearch(const WANFolder& folder);
bool shouldShowSession(const WANFolder& folder);
bool shouldShowUnreadCount(const WANFolder& folder);
bool shouldShowNotification(const WANFolder& folder, qint64 mode);

bool isImportantTagValue(const QString& value);
// The important-mail text for "6" and "11", else the tag's name.
QString displayName(const WANTag& tag);
QString tagDisplayName(const QString& tagValue, const QString& tagName);

// The current account's folder by row id, and by type (null: none); the
// default reads the SDK context's folder module with its first account.
using FolderByRid = std::function<WANFolder(quint64 rid)>;
using FolderByType = std::function<WANFolder(qint32 type)>;
FolderByRid defaultFolderByRid();
FolderByType defaultFolderByType();

// The colours of calendar folders: a colour the user chose is kept in the
// user defaults under "CalendarFolderColorKey_<rid>" as "#RRGGBBAA"; any
// other folder gets a default worked out from its type and row id, cached
// for the process but never written. The cache is never emptied.
class FolderColorCache {
public:
    FolderColorCache(QSettings& defaults, FolderByRid lookup);
    // The process's cache over the standard user defaults.
    static FolderColorCache& shared();

    static QList<QColor> availableColors();
    static QString defaultsKey(quint64 rid);

    QColor bkColorForFolderRID(quint64 rid);
    QColor deepBkColorForFolderRID(quint64 rid) { return bkColorForFolderRID(rid); }
    // An invalid colour changes nothing.
    void assignColor(const QColor& color, quint64 rid);

    void setLookup(FolderByRid lookup) { lookup_ = std::move(lookup); }

private:
    QSettings& defaults_;
    FolderByRid lookup_;
    QHash<quint64, QColor> cache_;
};

// "#RRGGBBAA" and back; an unreadable text gives an invalid colour.
QString colorText(const QColor& color);
QColor colorFromText(const QString& text);

// The row id of the account's system folder of each type, asked of the
// folder module once found; a type without a folder is asked again each
// time (-1).
class FolderTypeRidMap {
public:
    explicit FolderTypeRidMap(FolderByType lookup);
    static FolderTypeRidMap& shared();

    qint64 ridWithFolderType(qint64 type);
    // Empties the map; from another thread the emptying is posted to the
    // GUI thread, where the map is read.
    void resetAllMap();
    int size() const { return static_cast<int>(map_.size()); }

    void setLookup(FolderByType lookup) { lookup_ = std::move(lookup); }

private:
    FolderByType lookup_;
    QHash<qint64, qint64> map_;
};

}  // namespace mailsession
