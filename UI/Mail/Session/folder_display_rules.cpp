/*
 * Decides how a folder or tag is named, drawn and treated, mostly from the folder's numeric type.
 * The rules on plain numbers hold the logic; the versions that take a record check it for null and
 * pass its fields on. Two caches build on this: one gives calendar folders a colour by rid and
 * keeps assigned colours in the settings, the other remembers which rid belongs to a folder type.
 * Both get their folder lookup as a function, and the shared instances ask the folder module for
 * the first account.
 */
#include "UI/Mail/Session/folder_display_rules.h"

#include <QCoreApplication>
#include <QThread>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace mailsession {

namespace {

// The fixed look of one folder type: the key of its localized name, its glyph and the glyph's
// colour.
struct TypeRow {
    qint64 type;
    const char* key;
    const char* glyph;
    QColor color;
};

// Also the colour of folder types that have no row in the table.
const QColor kGrey = QColor::fromRgbF(0.4f, 0.4f, 0.4f);

// Null for a type the table does not list; callers then fall back to the folder's own name, the
// "folder" glyph or grey.
const TypeRow* rowOf(qint64 type) {
    static const TypeRow rows[] = {
        {0, "folder.list.inbox", "mail", QColor(66, 133, 244)},
        {1, "folder.list.recent_read", "folder", kGrey},
        {2, "folder.list.flag", "flag", QColor(240, 122, 25)},
        {3, "folder.list.draft", "draft", kGrey},
        {4, "folder.list.sent", "sent", kGrey},
        {5, "folder.list.trash", "delete", kGrey},
        {6, "folder.list.spam", "spam", kGrey},
        {7, "folder.list.outbox", "icon_clock", kGrey},
        {11, "folder.list.unread", "unread", QColor(239, 73, 68)},
        {100, "folder.list.contact", "folder", kGrey},
        {101, "folder.list.recent_contact", "folder", kGrey},
        {102, "folder.list.black_list", "folder", kGrey},
        {103, "folder.list.person", "folder", kGrey},
        {200, "folder.list.calendar", "folder", kGrey},
        {300, "folder.list.notice", "folder", kGrey},
        {301, "folder.list.message", "folder", kGrey},
        {400, "folder.list.domain", "folder", kGrey},
        {401, "folder.list.group", "folder", kGrey},
        {402, "folder.list.member", "folder", kGrey},
    };
    for (const TypeRow& row : rows) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

// `index` must be 0 to 4 and is not checked here; both callers stay in that range. Index 1,
// 0xE74936, splits into red 231, green 73 and blue 54.
QColor paletteColor(int index) {
    static const quint32 palette[] = {0x0086E0, 0xE74936, 0x9473D6, 0x01B2B4, 0x65AC16};
    const quint32 rgb = palette[index];
    return QColor::fromRgbF(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
}

std::optional<WANAccount> currentAccount() { return kvm::sdkContext().firstAccount(); }

}  // namespace

std::optional<QString> displayName(qint64 type, const QString& name) {
    // A contacts folder not called "all" has no display name, which is different from an empty
    // one. Other types in the table ignore `name`: type 4 shows the text of "folder.list.sent"
    // whatever the folder is called. Types outside the table show `name` itself.
    if (type == folder_type::kContacts && name != QStringLiteral("all")) return std::nullopt;
    if (const TypeRow* row = rowOf(type)) return kvm::localized(QString::fromLatin1(row->key));
    return name;
}

std::optional<QString> displayName(const WANFolder& folder) {
    if (folder.isNull()) return std::nullopt;
    return displayName(folder.type(), folder.name());
}

QString calendarFolderName(const WANFolder& folder) {
    if (folder.isNull()) return {};
    if (folder.type() == folder_type::kDefaultCalendar) return kvm::localized(QStringLiteral("calendar.local.defaultfolderName"));
    return folder.name();
}

QString iconName(qint64 type) {
    const TypeRow* row = rowOf(type);
    return QString::fromLatin1(row ? row->glyph : "folder");
}

QColor iconColor(qint64 type) {
    const TypeRow* row = rowOf(type);
    return row ? row->color : kGrey;
}

QImage iconImage(const WANFolder& folder, bool /*selected*/) {
    // A null folder becomes -1, which no row has, so it gets the grey "folder" glyph.
    const qint64 type = folder.isNull() ? -1 : folder.type();
    return kvm::icon::imageWithIconName(iconName(type), 64, iconColor(type));
}

bool isInbox(qint64 type) { return type == folder_type::kInbox; }

bool isSystemFolder(qint64 type) { return (type >= 0 && type <= 7) || type == folder_type::kUnread; }

bool canMoveTo(qint64 type) {
    // Refuses recent read, flagged, outbox, drafts and unread, going by the table's keys. Types
    // not named here pass, including those the table does not know.
    return type != 1 && type != 2 && type != 7 && type != 3 && type != 11;
}

// Same exclusions as `canMoveTo` except 11: unread mail can be searched but is no target for a
// move.
bool canSearch(qint64 type) { return type != 1 && type != 2 && type != 7 && type != 3; }

// A local folder shows conversations only for types 1 and 2, a server folder for any type but 3, 4
// and 5. Type 0 is therefore true on the server and false locally, while type 1 is true in both.
bool shouldShowSession(qint64 type, bool isLocalFolder) {
    if (isLocalFolder) return type == 1 || type == 2;
    return type != 5 && type != 4 && type != 3;
}

bool shouldShowUnreadCount(qint64 type, bool isLocalFolder) { return !isLocalFolder && type != folder_type::kDrafts; }

bool shouldShowNotification(qint64 type, bool shouldPush, qint64 mode) {
    // Drafts, sent, trash, spam and outbox stay silent in every mode, even with `shouldPush` set.
    // For the rest the mode decides: type 1 without `shouldPush` notifies under `kAllFolders` but
    // not under `kChosenFolders`, and an unknown mode notifies for nothing.
    if (type == 5 || type == 6 || type == 7 || type == 4 || type == 3) return false;
    if (mode == notification_mode::kChosenFolders) return type == folder_type::kInbox || shouldPush;
    return mode == notification_mode::kAllFolders;
}

// In these record versions a null folder answers false, so a caller need not check first.
bool isInbox(const WANFolder& folder) { return !folder.isNull() && isInbox(folder.type()); }
bool isSystemFolder(const WANFolder& folder) { return !folder.isNull() && isSystemFolder(folder.type()); }
bool canMoveTo(const WANFolder& folder) { return !folder.isNull() && canMoveTo(folder.type()); }
bool canSearch(const WANFolder& folder) { return !folder.isNull() && canSearch(folder.type()); }
bool shouldShowSession(const WANFolder& folder) {
    return !folder.isNull() && shouldShowSession(folder.type(), folder.isLocalFolder());
}
bool shouldShowUnreadCount(const WANFolder& folder) {
    return !folder.isNull() && shouldShowUnreadCount(folder.type(), folder.isLocalFolder());
}
bool shouldShowNotification(const WANFolder& folder, qint64 mode) {
    return !folder.isNull() && shouldShowNotification(folder.type(), folder.shouldPush(), mode);
}

// Both values share the localized important-mail name, but `compactRowLook` gives the star glyph
// only to `kImportantStar`.
bool isImportantTagValue(const QString& value) {
    return value == tag_value::kImportant || value == tag_value::kImportantStar;
}

QString tagDisplayName(const QString& tagValue, const QString& tagName) {
    if (isImportantTagValue(tagValue)) return kvm::localized(QStringLiteral("mail.session.section.importantMail"));
    return tagName;
}

QString displayName(const WANTag& tag) {
    if (tag.isNull()) return {};
    return tagDisplayName(tag.tagValue(), tag.tagName());
}

FolderByRid defaultFolderByRid() {
    // The module and account are fetched at each call and not captured, so a lookup kept for long
    // follows a change of the first account. Without either it returns a null folder.
    return [](quint64 rid) {
        auto module = WANFolderModule::GetInstance();
        const auto account = currentAccount();
        if (!module || !account) return WANFolder();
        return module->folderWithFolderRid(*account, static_cast<qint64>(rid));
    };
}

FolderByType defaultFolderByType() {
    return [](qint32 type) {
        auto module = WANFolderModule::GetInstance();
        const auto account = currentAccount();
        if (!module || !account) return WANFolder();
        return module->getFolderWithType(*account, type);
    };
}

// Writes #RRGGBBAA, each part padded to two digits: the opaque first palette colour becomes
// "#0086E0FF". Alpha comes last, whereas QColor's own eight-digit form puts it first, so read this
// text back with `colorFromText`.
QString colorText(const QColor& color) {
    const QRgb rgba = color.rgba();
    return QStringLiteral("#%1%2%3%4")
        .arg(qRed(rgba), 2, 16, QLatin1Char('0'))
        .arg(qGreen(rgba), 2, 16, QLatin1Char('0'))
        .arg(qBlue(rgba), 2, 16, QLatin1Char('0'))
        .arg(qAlpha(rgba), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor colorFromText(const QString& text) {
    // Expects the mark and eight hex digits: "#E74936FF" gives 231, 73, 54 with alpha 255. Any
    // other length or a failed parse gives an invalid colour, which the cache takes as nothing
    // stored.
    if (text.size() != 9 || !text.startsWith(QLatin1Char('#'))) return {};
    bool ok = false;
    const quint32 value = text.mid(1).toUInt(&ok, 16);
    if (!ok) return {};
    return QColor(static_cast<int>((value >> 24) & 0xFF), static_cast<int>((value >> 16) & 0xFF),
                  static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

// Keeps a reference to the settings, which must outlive the cache.
FolderColorCache::FolderColorCache(QSettings& defaults, FolderByRid lookup)
    : defaults_(defaults), lookup_(std::move(lookup)) {}

FolderColorCache& FolderColorCache::shared() {
    // Created on first use and never deleted, so it stays usable while other statics are destroyed
    // at exit.
    static FolderColorCache* const cache =
        new FolderColorCache(kvm::defaults::standardUserDefaults(), defaultFolderByRid());
    return *cache;
}

QList<QColor> FolderColorCache::availableColors() {
    QList<QColor> colors;
    for (int i = 0; i < 5; ++i) colors.push_back(paletteColor(i));
    return colors;
}

QString FolderColorCache::defaultsKey(quint64 rid) {
    // Part of the stored settings: with another key, colours assigned earlier would no longer be
    // found.
    return QStringLiteral("CalendarFolderColorKey_%1").arg(rid);
}

// Looks in the cache, then in the settings, and derives a colour last. Palette entry 0 goes to the
// default calendar; other folders, and those the lookup cannot find, take 1 to 4 from the rid's
// low two bits: rid 6 gives 6 & 3 = 2, so entry 3. A derived colour is cached but not written to
// the settings.
QColor FolderColorCache::bkColorForFolderRID(quint64 rid) {
    if (auto found = cache_.constFind(rid); found != cache_.constEnd()) return *found;
    const QColor stored = colorFromText(defaults_.value(defaultsKey(rid)).toString());
    if (stored.isValid()) {
        cache_.insert(rid, stored);
        return stored;
    }
    const WANFolder folder = lookup_ ? lookup_(rid) : WANFolder();
    const QColor color = !folder.isNull() && folder.type() == folder_type::kDefaultCalendar
                             ? paletteColor(0)
                             : paletteColor(1 + static_cast<int>(rid & 3));
    cache_.insert(rid, color);
    return color;
}

void FolderColorCache::assignColor(const QColor& color, quint64 rid) {
    // An invalid colour changes nothing, so the previous assignment stays in both the cache and
    // the settings.
    if (!color.isValid()) return;
    cache_.insert(rid, color);
    defaults_.setValue(defaultsKey(rid), colorText(color));
}

FolderTypeRidMap::FolderTypeRidMap(FolderByType lookup) : lookup_(std::move(lookup)) {}

FolderTypeRidMap& FolderTypeRidMap::shared() {
    static FolderTypeRidMap* const map = new FolderTypeRidMap(defaultFolderByType());
    return *map;
}

qint64 FolderTypeRidMap::ridWithFolderType(qint64 type) {
    if (auto found = map_.constFind(type); found != map_.constEnd()) return *found;
    const WANFolder folder = lookup_ ? lookup_(static_cast<qint32>(type)) : WANFolder();
    // The miss is not cached, so a folder that appears later is found by the next call. -1 stands
    // for no folder.
    if (folder.isNull()) return -1;
    const auto rid = static_cast<qint64>(folder.rid());
    map_.insert(type, rid);
    return rid;
}

void FolderTypeRidMap::resetAllMap() {
    QCoreApplication* app = QCoreApplication::instance();
    // From another thread the clearing is only queued, so the old entries can still be there when
    // this returns, and the map must live until the queued call has run. Without an application
    // object it clears at once on the calling thread.
    if (app && QThread::currentThread() != app->thread()) {
        // The map is read on the GUI thread without a lock: empty it there.
        QMetaObject::invokeMethod(app, [this] { map_.clear(); }, Qt::QueuedConnection);
        return;
    }
    map_.clear();
}

}  // namespace mailsession
