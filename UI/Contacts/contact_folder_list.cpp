/*
 * Sorts folders into titled rows, keeps the selection across reloads, and passes refresh and
 * rename requests on to the core. The controller reaches the core only through the four functions
 * of its source, and bridgeContactFolderSource fills these from the folder and contact modules.
 * Rows are rebuilt as a whole on each reload, so a row index holds only until the next one; what
 * has to last is kept as a folder ID with its type, or as a copy of the folder.
 */
#include "UI/Contacts/contact_folder_list.h"

#include <algorithm>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Contacts/contact_localization.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

int contactFolderGroup(const QString& name, int type) {
    if (type == kPersonalFolderType && (name == QLatin1String("all") || name == QLatin1String("ungrouped"))) return 1;
    if (type == 105) return 1;
    return 2;
}

namespace {

// Unknown names rank 0, so a type 105 folder with any other name sorts ahead of "all".
int builtInRank(const QString& name) {
    if (name == QLatin1String("all")) return 1;
    if (name == QLatin1String("ungrouped")) return 2;
    if (name == QLatin1String("star contact")) return 3;
    return 0;
}

}  // namespace

QList<ContactFolderRow> contactFolderRows(const QList<WANFolder>& folders) {
    QList<WANFolder> sorted = folders;
    // The group is compared first so that each group forms one unbroken run, which the header loop
    // below relies on. Names are compared raw, not as the localized labels shown, and folders that
    // tie keep their incoming order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const WANFolder& a, const WANFolder& b) {
        const int ga = contactFolderGroup(a.name(), a.type());
        const int gb = contactFolderGroup(b.name(), b.type());
        if (ga != gb) return ga < gb;
        if (ga == 1) return builtInRank(a.name()) < builtInRank(b.name());
        if (a.type() != b.type()) return a.type() < b.type();
        return a.name() < b.name();
    });
    QList<ContactFolderRow> rows;
    // No folder has group 0, so the first one always opens a header, while a group without folders
    // gets none. For example, "Team" (104), "ungrouped" (100) and "all" (100) become five rows:
    // header, all, ungrouped, header, Team.
    int group = 0;
    for (const WANFolder& folder : sorted) {
        const int g = contactFolderGroup(folder.name(), folder.type());
        if (g != group) {
            group = g;
            rows.append({true, g,
                         KVMContactLocalization::label(g == 1 ? QStringLiteral("contact.folder.list.contact.title")
                                                              : QStringLiteral("contact.folder.list.contact.group.title")),
                         WANFolder()});
        }
        rows.append({false, g, KVMContactLocalization::label(folder.name()), folder});
    }
    return rows;
}

std::optional<QString> contactFolderRenameText(const QString& typed) {
    if (typed.trimmed().isEmpty()) return std::nullopt;
    // Trimming only serves the blank test; the text goes out as typed, outer spaces included.
    return typed;
}

// The view is held by reference and must outlive the controller.
ContactFolderListController::ContactFolderListController(ContactFolderListView& view, ContactFolderSource source,
                                                         QObject* parent)
    : QObject(parent), view_(view), source_(std::move(source)) {}

void refreshContactFolders(const std::function<QList<WANFolder>()>& contactFolders,
                           const std::function<void(const QList<WANFolder>& batch)>& refresh) {
    if (!contactFolders || !refresh) return;
    QList<WANFolder> folders;
    for (const WANFolder& folder : contactFolders()) {
        if (folder.name() != QLatin1String("all")) folders.append(folder);
    }
    // Twelve folders go out as batches of 5, 5 and 2. With nothing left after the filter, refresh
    // still runs once, with an empty batch.
    for (const auto& batch : contactRefreshBatches(folders)) refresh(batch);
}

void ContactFolderListController::start() {
    reload();
    refreshContactFolders(source_.contactFolders, source_.refresh);
}

void ContactFolderListController::reload() {
    rows_ = contactFolderRows(source_.personalFolders ? source_.personalFolders() : QList<WANFolder>());
    view_.showRows(rows_);
    for (int i = 0; i < rows_.size(); ++i) {
        const auto& row = rows_[i];
        // The selection is matched by ID and type because its index may have moved. If the folder
        // is gone nothing is selected, but the remembered pair stays, so a later reload that
        // brings it back selects it again.
        if (!row.header && row.folder.folderID() == selectedFolderId_ && row.folder.type() == selectedType_) {
            view_.selectRow(i);
            return;
        }
    }
}

bool ContactFolderListController::canSelect(int row) const { return row >= 0 && row < rows_.size() && !rows_[row].header; }

void ContactFolderListController::rowSelected(int row) {
    if (!canSelect(row)) return;
    const WANFolder& folder = rows_[row].folder;
    // Stored before the post, so an observer that triggers a reload already finds the new
    // selection.
    selectedFolderId_ = folder.folderID();
    selectedType_ = folder.type();
    biz::NotificationBus::shared().post(QString::fromLatin1(kSelectedContactFolderNotification),
                                        {{QString::fromLatin1(kSelectedContactFolderKey), QVariant::fromValue(folder)}});
}

bool ContactFolderListController::hasMenu(int row) const {
    return canSelect(row) && rows_[row].folder.type() == kContactGroupType;
}

void ContactFolderListController::renameRow(int row) {
    if (hasMenu(row)) renameFolder(rows_[row].folder);
}

void ContactFolderListController::renameFolder(const WANFolder& chosen) {
    if (chosen.isNull()) return;
    WANFolder folder;
    for (int row = 0; row < rows_.size(); ++row) {
        if (hasMenu(row) && rows_[row].folder.folderID() == chosen.folderID()) folder = rows_[row].folder;
    }
    if (folder.isNull()) return;
    // The answer may arrive after the controller is gone, hence the guarded pointer; the folder is
    // captured by copy, so a reload while the sheet is open does not affect it.
    QPointer<ContactFolderListController> self(this);
    view_.askRename(folder.name(), [self, folder](const QString& typed) {
        if (!self) return;
        const auto name = contactFolderRenameText(typed);
        if (!name || !self->source_.rename) return;
        self->source_.rename(folder, *name);
    });
}

ContactFolderSource bridgeContactFolderSource(QObject* receiver) {
    ContactFolderSource source;
    source.personalFolders = [] {
        // Module and account are looked up on every call, not captured, so the source can be built
        // before either exists.
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!folders || !account) return QList<WANFolder>();
        return folders->foldersWithTypes(*account, {kContactGroupType, kPersonalFolderType});
    };
    source.contactFolders = [] {
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!folders || !account) return QList<WANFolder>();
        return folders->contactFolders(*account);
    };
    // Once the receiver is destroyed, or if it was null, refresh and rename do nothing; the two
    // folder reads do not depend on it.
    QPointer<QObject> guard(receiver);
    source.refresh = [guard](const QList<WANFolder>& batch) {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!contacts || !account || !guard) return;
        contacts->refreshContactInFolders(batch, *account, guard, {}, {});
    };
    source.rename = [guard](const WANFolder& folder, const QString& name) {
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!folders || !account || !guard) return;
        folders->renameFolder(*account, folder, name, guard, {}, {});
    };
    return source;
}

}  // namespace kvm
