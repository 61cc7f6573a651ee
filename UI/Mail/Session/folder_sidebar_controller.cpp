#include "UI/Mail/Session/folder_sidebar_controller.h"

#include <QThread>
#include <utility>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/sdk/notification_relay.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "presenters/zorvel_gen/folder_list.h"

namespace mailsession {

namespace {
constexpr qint64 kDefaultSelectionDelayMs = 500;
constexpr qint64 kFullSyncReloadDelayMs = 1000;
}  // namespace

FolderSidebarController::FolderSidebarController(FolderSidebarCore& core, QObject* parent)
    : QObject(parent), core_(core),
      sectioned_(std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Sections)),
      menus_(core, rows_), drops_(core, rows_) {
    rows_.setDecorate([this](FolderSidebarRows::Entry& entry) { decorate(entry); });
    rows_.setSourceModel(sectioned_.get());
    rows_.setDragDrop({
        [this](const QList<int>& rows) { return drops_.mimeDataForRows(rows); },
        [this](const QMimeData* data, int row, bool above) { return drops_.validateDrop(data, row, above); },
        [this](const QMimeData* data, int row, bool above) { return drops_.acceptDrop(data, row, above); },
    });
    connect(&rows_, &FolderSidebarRows::refreshed, this, [this] {
        keepChoice();
        noteInboxRow();
    });
}

FolderSidebarController::~FolderSidebarController() {
    // The rows read the sectioned model; let them forget it first.
    rows_.setSourceModel(nullptr);
}

void FolderSidebarController::setFolderListPresenter(std::shared_ptr<WANFolderListPresenter> presenter) {
    presenter_ = std::move(presenter);
}

void FolderSidebarController::setupDataForAccount() {
    sectioned_->setSourceModel(presenter_ ? presenter_->proxyModel() : nullptr);
    if (view_) view_->reloadRows();
}

void FolderSidebarController::pause() {
    // The compact list chooses meanwhile: the rows shown again later do
    // not bring back what was chosen here before.
    choice_ = {};
    blank_ = std::make_shared<acd::FilterSortProxyModel>();
    sectioned_->setSourceModel(blank_);
    if (view_) view_->reloadRows();
}

void FolderSidebarController::viewDidLoad() {
    lastSelectedRow_ = -1;
    inboxRowIndex_ = -1;
    if (view_) view_->reloadRows();
    if (!observing_) {
        observing_ = true;
        // The relay delivers on the GUI thread whatever thread the core
        // posted on.
        connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, this,
                [this](const QString& name, const QVariantMap&) {
                    if (name == notification_name::kForceFullSync) onForceFullSyncOccured();
                });
    }
    // The inbox is chosen once its row is laid out, at the latest half a
    // second after the view loaded: a start on stored data shows the
    // inbox's conversations with its first painted window, not after the
    // wait.
    awaitingDefaultSelection_ = true;
    QPointer<FolderSidebarController> self(this);
    kvm::uiClock().schedule(kDefaultSelectionDelayMs, this, [self] {
        // Once the inbox was chosen early, a row picked since is the
        // user's and stays.
        if (!self || !self->awaitingDefaultSelection_) return;
        self->awaitingDefaultSelection_ = false;
        self->setupDefaultSelecteRow();
    });
    chooseInboxOnceShown();
}

void FolderSidebarController::chooseInboxOnceShown() {
    if (!awaitingDefaultSelection_ || inboxRowIndex_ < 0 || !view_ || view_->selectedRow() >= 0) return;
    awaitingDefaultSelection_ = false;
    // On the next turn: the views that follow the selection (the mail list
    // among them) are made in the same turn as the sidebar.
    QPointer<FolderSidebarController> self(this);
    kvm::uiClock().schedule(0, this, [self] {
        if (!self || !self->view_ || self->view_->selectedRow() >= 0) return;
        // Rows that no longer list the inbox wait for the rows that do.
        if (self->favouriteInboxRow() < 0) {
            self->awaitingDefaultSelection_ = true;
            return;
        }
        self->setupDefaultSelecteRow();
    });
}

void FolderSidebarController::decorate(FolderSidebarRows::Entry& entry) {
    if (entry.header) {
        entry.collapsed = isGroupCollapsed(entry.group);
        return;
    }
    if (!entry.folder.isNull()) {
        entry.collapsed = presenter_ && presenter_->isCollapsed(entry.folder);
        if (entry.folder.type() == folder_type::kOutbox) entry.outboxCount = core_.mailCountInFolder(entry.folder);
    }
}

int FolderSidebarController::favouriteInboxRow() const {
    for (int row = 0; row < rows_.count(); ++row) {
        const auto* e = rows_.entry(row);
        if (!e->header && e->group == sidebar_group::kFavorite && !e->folder.isNull() &&
            e->folder.type() == folder_type::kInbox) {
            return row;
        }
    }
    return -1;
}

void FolderSidebarController::noteInboxRow() {
    // Rows without the inbox (the folder rows replaced by a full folder
    // sync, say) forget its old row: another row stands there now.
    inboxRowIndex_ = favouriteInboxRow();
    chooseInboxOnceShown();
}

bool FolderSidebarController::shouldSelectRow(int row) const {
    const auto* e = rows_.entry(row);
    return e && !e->header;
}

int FolderSidebarController::heightOfRow(int row) const {
    const auto* e = rows_.entry(row);
    return sidebarRowHeight(e && e->header, row);
}

bool FolderSidebarController::Choice::names(const FolderSidebarRows::Entry& entry) const {
    if (entry.header) return false;
    return folder ? !entry.folder.isNull() && entry.folder.folderID() == id
                  : !entry.tag.isNull() && entry.tag.tagValue() == id;
}

FolderSidebarController::Choice FolderSidebarController::choiceOf(const FolderSidebarRows::Entry& entry) {
    Choice choice;
    choice.group = entry.group;
    choice.folder = !entry.folder.isNull();
    choice.id = choice.folder ? entry.folder.folderID() : entry.tag.tagValue();
    choice.rid = static_cast<qint64>(choice.folder ? entry.folder.rid() : entry.tag.rid());
    return choice;
}

int FolderSidebarController::rowOfChoice() const {
    if (choice_.group < 0) return -1;
    int elsewhere = -1;
    for (int row = 0; row < rows_.count(); ++row) {
        const auto* e = rows_.entry(row);
        if (!choice_.names(*e)) continue;
        if (e->group == choice_.group) return row;
        if (elsewhere < 0) elsewhere = row;
    }
    return elsewhere;
}

void FolderSidebarController::keepChoice() {
    const bool moved = std::exchange(movedInRefresh_, false);
    if (!view_) return;
    if (choice_.group < 0) {
        if (moved) followSelection();
        return;
    }
    const int row = rowOfChoice();
    if (row >= 0) {
        selectChoiceAt(row);
        return;
    }
    if (!moved || choiceCheckDue_) return;
    choiceCheckDue_ = true;
    QPointer<FolderSidebarController> self(this);
    kvm::uiClock().schedule(0, this, [self] {
        if (!self) return;
        self->choiceCheckDue_ = false;
        if (!self->view_) return;
        const int again = self->rowOfChoice();
        if (again >= 0) {
            self->selectChoiceAt(again);
        } else {
            self->followSelection();
        }
    });
}

void FolderSidebarController::selectChoiceAt(int row) {
    if (view_->selectedRow() != row) {
        selectingChoice_ = true;
        view_->selectRow(row);
        selectingChoice_ = false;
        lastSelectedRow_ = row;
    }
    const auto* e = rows_.entry(row);
    const qint64 rid = static_cast<qint64>(choice_.folder ? e->folder.rid() : e->tag.rid());
    // A replaced record is chosen again: the list reads by the record.
    if (rid != choice_.rid) selectRowObject(row);
}

void FolderSidebarController::followSelection() {
    const int row = view_->selectedRow();
    if (row >= 0) selectRowObject(row);
}

void FolderSidebarController::selectRowObject(int row) {
    const auto* e = rows_.entry(row);
    if (!e || e->header) return;
    choice_ = choiceOf(*e);
    if (!e->folder.isNull()) {
        setSelectedFolder(e->folder);
    } else if (!e->tag.isNull()) {
        setSelectedTag(e->tag);
    }
}

void FolderSidebarController::tableViewSelectionDidChange() {
    if (!view_ || selectingChoice_) return;
    // The view's own answer to rows going (it selects a neighbour of a
    // removed selected row); the refresh's end decides what stays chosen.
    if (rows_.isRefreshing()) {
        movedInRefresh_ = true;
        return;
    }
    const int row = view_->selectedRow();
    if (lastSelectedRow_ == -1) lastSelectedRow_ = row;
    if (row < 0) return;
    selectRowObject(row);
}

void FolderSidebarController::tableViewDidClickRow() {
    if (!view_) return;
    const int row = view_->selectedRow();
    if (row == lastSelectedRow_) {
        if (row >= 0) selectRowObject(row);
        return;
    }
    lastSelectedRow_ = row;
}

void FolderSidebarController::setSelectedFolder(const WANFolder& folder) {
    if (folder.isNull()) return;
    currentFolder_ = folder;
    core_.post(notification_name::kFolderSelected, {{QStringLiteral("folder"), QVariant::fromValue(folder)}});
    if (core_.isCrawlerRunning() || folder.isLocalFolder()) return;
    core_.refreshFolder(folder);
}

void FolderSidebarController::setSelectedTag(const WANTag& tag) {
    if (tag.isNull()) return;
    currentTag_ = tag;
    core_.post(notification_name::kTagSelected, {{QStringLiteral("tag"), QVariant::fromValue(tag)}});
}

QString FolderSidebarController::groupCollapsedKey(qint64 group) {
    return QStringLiteral("WANFolderListGroupTypeCollapsedKey_%1").arg(group);
}

bool FolderSidebarController::isGroupCollapsed(qint64 group) {
    return core_.defaults().value(groupCollapsedKey(group), false).toBool();
}

void FolderSidebarController::updateGroup(qint64 group, bool collapsed) {
    core_.defaults().setValue(groupCollapsedKey(group), collapsed);
}

void FolderSidebarController::expandOrCollapse(int row) {
    const auto* e = rows_.entry(row);
    if (!e) return;
    if (e->header) {
        const qint64 group = e->group;
        const bool old = isGroupCollapsed(group);
        updateGroup(group, !old);
        if (presenter_) presenter_->updateGroupCollapsedStatus(group, !old);
        // The header's own arrow follows at once, whatever the rows do.
        rows_.refresh();
        return;
    }
    if (!e->folder.isNull() && presenter_) {
        presenter_->updateFolderCollapsedStatus(e->folder, !presenter_->isCollapsed(e->folder));
    }
    // Tags have no children: nothing to fold.
}

void FolderSidebarController::updateFavorite(int row) {
    const auto* e = rows_.entry(row);
    if (!e || e->header) return;
    if (!e->tag.isNull()) {
        core_.setFavorite(e->tag.tagValue(), 1, !e->tag.isFavorited());
    } else if (!e->folder.isNull()) {
        core_.setFavorite(e->folder.folderID(), 0, !e->folder.isFavorited());
    }
}

void FolderSidebarController::onCreateNew() { core_.openURL(QStringLiteral("quenrak://mail/create")); }

void FolderSidebarController::setupDefaultSelecteRow() {
    if (!view_) return;
    // The rows may have changed since the inbox's row was noted.
    inboxRowIndex_ = favouriteInboxRow();
    if (inboxRowIndex_ < 0 || view_->selectedRow() == inboxRowIndex_) return;
    view_->selectRow(static_cast<int>(inboxRowIndex_));
}

void FolderSidebarController::onForceFullSyncOccured() {
    // The type map empties itself on the GUI thread when told from another.
    FolderTypeRidMap::shared().resetAllMap();
    QPointer<FolderSidebarController> self(this);
    auto reload = [self] {
        if (!self) return;
        kvm::uiClock().schedule(kFullSyncReloadDelayMs, self, [self] {
            if (!self || !self->view_) return;
            self->rows_.refresh();
            self->view_->reloadRows();
            if (self->rows_.count() > 2) self->view_->selectRow(1);
        });
    };
    if (QThread::currentThread() == thread()) {
        reload();
    } else {
        QMetaObject::invokeMethod(this, reload, Qt::QueuedConnection);
    }
}

}  // namespace mailsession
