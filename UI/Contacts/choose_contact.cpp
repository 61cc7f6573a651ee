#include "UI/Contacts/choose_contact.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Contacts/contact_folder_list.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

KVMChooseContactViewController::KVMChooseContactViewController(Source source, QWidget* parent)
    : QWidget(parent), list_(new QListView(this)), rows_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("KVMChooseContactViewController"));
    setAccessibleName(QStringLiteral("Choose a contact"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_->setAccessibleName(QStringLiteral("Contacts"));
    list_->setModel(rows_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(list_);
    if (source.foldersWithTypes && source.contactsInFolders) {
        items_ = source.contactsInFolders(source.foldersWithTypes({kContactGroupType, kPersonalFolderType}));
    }
    for (const WANContact& contact : items_) {
        auto* item = new QStandardItem(contact.displayName() + QLatin1Char('\n') + contact.email());
        item->setData(contact.displayName() + QStringLiteral(", ") + contact.email(), Qt::AccessibleTextRole);
        item->setSizeHint(QSize(260, 50));
        rows_->appendRow(item);
    }
    resize(300, 360);
}

KVMChooseContactViewController::Source KVMChooseContactViewController::bridgeSource() {
    Source source;
    source.foldersWithTypes = [](const QList<qint32>& types) {
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return folders && account ? folders->foldersWithTypes(*account, types) : QList<WANFolder>();
    };
    source.contactsInFolders = [](const QList<WANFolder>& folders) {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return contacts && account ? contacts->findContactsInFolders(folders, *account) : QList<WANContact>();
    };
    return source;
}

}  // namespace kvm
