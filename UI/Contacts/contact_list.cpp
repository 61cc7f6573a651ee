#include "UI/Contacts/contact_list.h"

#include <QTimer>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

QString contactListFilter(const WANFolder& folder, const QList<WANFolder>& personalFolders) {
    const auto term = [](const WANFolder& f) { return QStringLiteral("folderRID = %1").arg(qint64(f.rid())); };
    if (folder.name() != QLatin1String("all")) return term(folder);
    QStringList terms;
    for (const WANFolder& f : personalFolders) {
        if (f.name() == QLatin1String("all")) continue;
        if (f.type() != kPersonalFolderType && f.type() != kContactGroupType) continue;
        terms.append(term(f));
    }
    // No folder to show: a filter that keeps nothing.
    return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral(" OR "));
}

int contactRowAfterDeletion(const QList<bool>& isContact, const QList<int>& deleted) {
    if (deleted.isEmpty()) return -1;
    const int first = *std::min_element(deleted.begin(), deleted.end());
    const int above = first - 1;
    if (above >= 0 && above < isContact.size() && isContact[above] && !deleted.contains(above)) return above;
    for (int i = 0; i < isContact.size(); ++i) {
        if (isContact[i] && !deleted.contains(i)) return i;
    }
    return -1;
}

ContactIdentity ContactIdentity::of(const WANContact& contact) {
    if (contact.isNull()) return {};
    return {contact.itemID(), contact.itemID().isEmpty() ? contact.rid() : 0};
}

bool ContactIdentity::matches(const WANContact& contact) const {
    if (contact.isNull()) return false;
    if (!itemID.isEmpty()) return contact.itemID() == itemID;
    return rid != 0 && contact.rid() == rid;
}

ContactListController::ContactListController(ContactListView& view, ContactListSource source, QObject* parent)
    : QObject(parent), view_(view), source_(std::move(source)) {}

WANContact ContactListController::contactAt(const QModelIndex& index) {
    if (!index.isValid() || !index.parent().isValid()) return WANContact();
    return index.data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
}

void ContactListController::showFolder(const WANFolder& folder) {
    if (!folder_.isNull() && !folder.isNull() && folder.type() == folder_.type() &&
        folder.folderID() == folder_.folderID()) {
        return;
    }
    view_.clearSearch();
    folder_ = folder;
    kept_.clear();
    // The rows go before the view lets go of them: a model that goes drops
    // the view's hold on its rows at once, while a view that lets go drops
    // them one by one, each a search through all of them.
    model_.reset();
    view_.showModel(nullptr);
    filter_.clear();
    if (folder.isNull() || !source_.contactModel) {
        didSelectRowIfNeeded();
        return;
    }
    filter_ = contactListFilter(folder, source_.personalFolders ? source_.personalFolders() : QList<WANFolder>());
    model_ = source_.contactModel(filter_);
    if (model_) {
        // Every reload re-establishes the selection afterwards, once.
        const auto later = [this] {
            if (pending_) return;
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                didSelectRowIfNeeded();
            });
        };
        // A reload, the move of a row (a contact renamed under another
        // letter leaves its section) or a layout change that loses where
        // the rows went drops the view's selection: the contacts selected
        // before are selected again after it.
        connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { keepSelection(); });
        connect(model_.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { keepSelection(); });
        connect(model_.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { keepSelection(); });
        connect(model_.get(), &QAbstractItemModel::modelReset, this, later);
        connect(model_.get(), &QAbstractItemModel::rowsInserted, this, later);
        connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, later);
        connect(model_.get(), &QAbstractItemModel::layoutChanged, this, later);
    }
    view_.showModel(model_.get());
    didSelectRowIfNeeded();
}

QModelIndexList ContactListController::contactRows() const {
    QModelIndexList rows;
    if (!model_) return rows;
    for (int s = 0; s < model_->rowCount(); ++s) {
        const QModelIndex section = model_->index(s, 0);
        for (int r = 0; r < model_->rowCount(section); ++r) rows.append(model_->index(r, 0, section));
    }
    return rows;
}

void ContactListController::announce(const WANContact& contact) {
    QVariantMap info;
    if (!contact.isNull()) info.insert(QString::fromLatin1(kSelectedContactKey), QVariant::fromValue(contact));
    biz::NotificationBus::shared().post(QString::fromLatin1(kSelectedContactNotification), info);
}

void ContactListController::keepSelection() {
    // The first change holds what the user had selected, until it is
    // selected again.
    if (!kept_.isEmpty()) return;
    for (const QModelIndex& row : view_.selectedRows()) {
        const WANContact contact = contactAt(row);
        if (!contact.isNull()) kept_.append(ContactIdentity::of(contact));
    }
}

void ContactListController::selectionChanged() {
    const QModelIndexList rows = view_.selectedRows();
    if (rows.isEmpty()) return;
    // The user's own choice replaces the one held through a change, and a
    // saved contact still waiting for a reload to be selected: otherwise the
    // next reload, whatever its cause, would select that one (or nothing,
    // when it is in another folder) over what the user chose since.
    kept_.clear();
    added_ = WANContact();
    const WANContact contact = contactAt(rows.last());
    if (!contact.isNull()) announce(contact);
}

void ContactListController::didSelectRowIfNeeded() {
    QModelIndexList selection;
    const QModelIndexList all = contactRows();
    if (!added_.isNull()) {
        // A new contact has no item id until the service answers: it is
        // found by its row id then.
        const ContactIdentity saved = ContactIdentity::of(added_);
        for (const QModelIndex& row : all) {
            if (saved.matches(contactAt(row))) {
                selection.append(row);
                break;
            }
        }
        // Not in this folder: nothing is selected.
        added_ = WANContact();
    } else {
        for (const QModelIndex& row : all) {
            const WANContact contact = contactAt(row);
            for (const ContactIdentity& kept : kept_) {
                if (kept.matches(contact)) {
                    selection.append(row);
                    break;
                }
            }
        }
        // Found again: held no longer. A row taken out comes back in its
        // new place with a later change; until then what the view shows
        // stays, and the kept contacts win once they are back.
        if (!selection.isEmpty()) {
            kept_.clear();
        } else {
            for (const QModelIndex& row : view_.selectedRows()) {
                if (!contactAt(row).isNull()) selection.append(row);
            }
        }
        if (selection.isEmpty() && !all.isEmpty()) selection.append(all.first());
    }
    view_.selectRows(selection);
    announce(selection.isEmpty() ? WANContact() : contactAt(selection.first()));
}

bool ContactListController::canEdit(const QModelIndexList& rows) const {
    return rows.size() == 1 && !contactAt(rows.first()).isNull();
}

bool ContactListController::canDelete(const QModelIndexList& rows) const {
    for (const QModelIndex& row : rows) {
        if (!contactAt(row).isNull()) return true;
    }
    return false;
}

void ContactListController::edit(const QModelIndexList& rows) {
    if (!canEdit(rows) || !source_.edit) return;
    source_.edit(contactAt(rows.first()));
}

void ContactListController::askDelete(const QModelIndexList& rows) {
    if (!canDelete(rows)) return;
    QList<QPersistentModelIndex> kept;
    for (const QModelIndex& row : rows) kept.append(row);
    QPointer<ContactListController> self(this);
    view_.askDelete([self, kept] {
        if (self) self->deleteRows(kept);
    });
}

void ContactListController::deleteRows(const QList<QPersistentModelIndex>& rows) {
    const QModelIndexList all = contactRows();
    // The flat order of the shown rows, sections included, for the choice
    // of the row that stays selected.
    QList<bool> isContact;
    QModelIndexList flat;
    if (model_) {
        for (int s = 0; s < model_->rowCount(); ++s) {
            const QModelIndex section = model_->index(s, 0);
            flat.append(section);
            isContact.append(false);
            for (int r = 0; r < model_->rowCount(section); ++r) {
                flat.append(model_->index(r, 0, section));
                isContact.append(true);
            }
        }
    }
    QList<int> deleted;
    QList<WANContact> contacts;
    for (const QPersistentModelIndex& row : rows) {
        const WANContact contact = contactAt(row);
        if (contact.isNull()) continue;
        contacts.append(contact);
        const int at = flat.indexOf(QModelIndex(row));
        if (at >= 0) deleted.append(at);
    }
    const int next = contactRowAfterDeletion(isContact, deleted);
    if (next >= 0) {
        view_.selectRows({flat[next]});
        announce(contactAt(flat[next]));
    } else {
        view_.selectRows({});
        announce(WANContact());
    }
    if (!source_.remove) return;
    for (const WANContact& contact : contacts) source_.remove(contact);
}

void ContactListController::searchShown() { announce(WANContact()); }

ContactListSource bridgeContactListSource(QObject* receiver, std::function<void(const WANContact&)> edit) {
    ContactListSource source;
    ContactFolderSource folders = bridgeContactFolderSource(receiver);
    source.contactFolders = std::move(folders.contactFolders);
    source.refresh = std::move(folders.refresh);
    source.personalFolders = [] {
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!folders || !account) return QList<WANFolder>();
        return folders->foldersWithTypes(*account, {kContactGroupType, kPersonalFolderType});
    };
    source.contactModel = [](const QString& filter) -> std::unique_ptr<QAbstractItemModel> {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!contacts || !account) return nullptr;
        WANContact::registerListClass();
        std::shared_ptr<WANContactSQLModel> live =
            contacts->contactModel(filter, QStringLiteral("pinYinName:1,displayName:1"), QStringLiteral("groupName:1"),
                                   *account);
        if (!live) return nullptr;
        // The live model's rows in sections, the header row of each its
        // letter; the live model lives as long as the rows.
        auto rows = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Sections);
        rows->setSourceModel(live->imp());
        rows->setAccessibleText([](const QModelIndex& row) {
            const WANContact contact = ContactListController::contactAt(row);
            return contact.displayName() + QStringLiteral(", ") + contact.email();
        });
        QObject::connect(rows.get(), &QObject::destroyed, [live] {});
        return rows;
    };
    QPointer<QObject> guard(receiver);
    source.remove = [guard](const WANContact& contact) {
        auto contacts = WANContactModule::GetInstance();
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!contacts || !folders || !account || !guard) return;
        const WANFolder folder = folders->folderWithFolderRid(*account, qint64(contact.folderRID()));
        contacts->deleteContact(contact.mutableCopy(), {}, folder, *account, guard, {}, {});
    };
    source.edit = std::move(edit);
    return source;
}

}  // namespace kvm
