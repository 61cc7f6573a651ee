/*
 * Derives what each compact row shows from its folder or tag record, and turns a change of the
 * selected row into a posted notification, a mail refresh and a recorded visit. The row model
 * takes its content from the presenter's proxy, and each change of that model makes the controller
 * look for the inbox row again. The view registers itself first and then calls `viewDidLoad`,
 * which selects the inbox after a delay. That selection comes back through the view like a click,
 * so both take the same path to `setSelectedFolder`.
 */
#include "UI/Mail/Session/compact_folder_list.h"

#include <QPointer>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "presenters/zorvel_gen/folder_list.h"

namespace mailsession {

namespace {
constexpr qint64 kCompactSelectionDelayMs = 500;
}

CompactFolderRowLook compactRowLook(const WANFolder& folder) {
    CompactFolderRowLook look;
    if (folder.isNull()) return look;
    const qint64 type = folder.type();
    look.displayName = displayName(folder).value_or(QString());
    look.glyph = iconName(type);
    look.glyphColor = iconColor(type);
    // The dot follows the type: the outbox has one whatever its counts, drafts and spam have none,
    // and the unread folder goes by its total. Other folders count what came since the last visit,
    // so an inbox with 5 unread mails, none of them new since then, shows no dot.
    switch (type) {
        case folder_type::kOutbox:
            look.dot = true;
            break;
        case folder_type::kDrafts:
        case folder_type::kSpam:
            look.dot = false;
            break;
        case folder_type::kUnread:
            look.dot = folder.unreadCount() > 0;
            break;
        default:
            look.dot = folder.unreadCountSinceLastVisit() > 0;
            break;
    }
    return look;
}

CompactFolderRowLook compactRowLook(const WANTag& tag) {
    CompactFolderRowLook look;
    if (tag.isNull()) return look;
    look.displayName = displayName(tag);
    if (tag.tagValue() == tag_value::kImportantStar) {
        look.glyph = QStringLiteral("star");
        look.glyphColor = QColor(234, 101, 21);
    } else {
        look.glyph = QStringLiteral("mark");
        // Tag colours may come without the leading mark: "ff8800" becomes "#ff8800", which QColor
        // can parse. Text it cannot parse gives an invalid colour.
        QString hex = tag.tagColor().trimmed();
        if (!hex.isEmpty() && !hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
        look.glyphColor = QColor::fromString(hex);
    }
    return look;
}

CompactFolderRowLook compactRowLook(const QVariant& object) {
    // The types are compared exactly, without conversion, so an invalid variant or another record
    // type falls through to the empty look.
    if (object.metaType() == QMetaType::fromType<WANFolder>()) return compactRowLook(object.value<WANFolder>());
    if (object.metaType() == QMetaType::fromType<WANTag>()) return compactRowLook(object.value<WANTag>());
    return {};
}

QImage compactRowIcon(const CompactFolderRowLook& look) {
    if (look.glyph.isEmpty()) return {};
    return kvm::icon::imageWithIconName(look.glyph, 24, look.glyphColor);
}

CompactFolderListController::CompactFolderListController(FolderSidebarCore& core, QObject* parent)
    : QObject(parent), core_(core), rows_(std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat)) {
    // The inbox can move with any change of the rows, so each of these signals runs the same
    // search.
    auto again = [this] { noteInboxRow(); };
    connect(rows_.get(), &QAbstractItemModel::modelReset, this, again);
    connect(rows_.get(), &QAbstractItemModel::rowsInserted, this, again);
    connect(rows_.get(), &QAbstractItemModel::rowsRemoved, this, again);
    connect(rows_.get(), &QAbstractItemModel::dataChanged, this, again);
    connect(rows_.get(), &QAbstractItemModel::layoutChanged, this, again);
}

CompactFolderListController::~CompactFolderListController() = default;

void CompactFolderListController::viewDidLoad() {
    QPointer<CompactFolderListController> self(this);
    // The selection waits 500 ms; the guarded pointer turns the call into nothing if the
    // controller has gone by then.
    kvm::uiClock().schedule(kCompactSelectionDelayMs, this, [self] {
        if (self) self->setupDefaultSelecteRow();
    });
}

void CompactFolderListController::setupDataForAccount() {
    rows_->setSourceModel(presenter_ ? presenter_->proxyModel() : nullptr);
    if (view_) view_->reloadRows();
}

// Swaps in an empty proxy, so the rows vanish while the presenter stays set; `setupDataForAccount`
// brings its list back. The noted inbox row survives, because the search finds nothing to replace
// it with.
void CompactFolderListController::pause() {
    blank_ = std::make_shared<acd::FilterSortProxyModel>();
    rows_->setSourceModel(blank_);
    if (view_) view_->reloadRows();
}

void CompactFolderListController::noteInboxRow() {
    // The index keeps the last row the inbox was seen at.
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const QVariant object = rows_->index(row, 0).data(bridge::ACDItemModel::ObjectRole);
        if (object.metaType() == QMetaType::fromType<WANFolder>() && object.value<WANFolder>().type() == folder_type::kInbox) {
            inboxRowIndex_ = row;
            return;
        }
    }
}

void CompactFolderListController::tableViewSelectionDidChange() {
    if (!view_) return;
    const int row = view_->selectedRow();
    // A cleared selection arrives as -1 and ends here, so the current folder or tag stays as it
    // was.
    if (row < 0 || row >= rows_->rowCount()) return;
    const QVariant object = rows_->index(row, 0).data(bridge::ACDItemModel::ObjectRole);
    if (object.metaType() == QMetaType::fromType<WANFolder>()) {
        setSelectedFolder(object.value<WANFolder>());
    } else if (object.metaType() == QMetaType::fromType<WANTag>()) {
        setSelectedTag(object.value<WANTag>());
    }
}

void CompactFolderListController::setSelectedFolder(const WANFolder& folder) {
    if (folder.isNull()) return;
    // Stored before the post, so a receiver that asks for the current folder gets the new one. The
    // refresh is left out for a local folder or while the crawler runs; the visit is recorded even
    // when the crawler held the refresh back.
    currentFolder_ = folder;
    core_.post(notification_name::kFolderSelected, {{QStringLiteral("folder"), QVariant::fromValue(folder)}});
    if (!core_.isCrawlerRunning() && !folder.isLocalFolder()) core_.refreshFolder(folder);
    if (!folder.isLocalFolder()) core_.updateLastVisitDate(folder, core_.nowSeconds());
}

void CompactFolderListController::setSelectedTag(const WANTag& tag) {
    if (tag.isNull()) return;
    currentTag_ = tag;
    core_.post(notification_name::kTagSelected, {{QStringLiteral("tag"), QVariant::fromValue(tag)}});
}

void CompactFolderListController::setupDefaultSelecteRow() {
    if (!view_) return;
    // An inbox already selected is left alone, so it is not announced twice. The range check
    // matters because the noted row can be older than the list: row 3 is selected among 10 rows,
    // but nothing happens with 2.
    if (view_->selectedRow() == inboxRowIndex_ || inboxRowIndex_ < 0 || inboxRowIndex_ >= rows_->rowCount()) return;
    view_->selectRow(static_cast<int>(inboxRowIndex_));
}

void CompactFolderListController::onCreateNew() { core_.openURL(QStringLiteral("quenrak://mail/create")); }

}  // namespace mailsession
