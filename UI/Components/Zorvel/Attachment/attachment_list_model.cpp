#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"

namespace kvm::attachment {

AttachmentListModel::AttachmentListModel(const AttachmentListController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), shownCount_(controller.count()) {}

int AttachmentListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownCount_; }

QVariant AttachmentListModel::data(const QModelIndex& index, int role) const {
    const auto model = controller_.at(index.row());
    if (!index.isValid() || !model) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return model->fileName();
        case SizeTextRole:
            return QStringLiteral("(%1)").arg(model->displaySize());
        case ExtensionRole:
            return model->extension();
        case ProgressRole:
            return controller_.shownProgress(index.row());
        case DownloadingRole:
            return controller_.isDownloading(index.row());
        case SelectedRole:
            return controller_.isSelected(index.row());
        case FocusedRole:
            return controller_.focusedRow() == index.row();
        case BigRole:
            return model->isBigAttachment();
        case ErrorRole: {
            const WANError error = controller_.error(index.row());
            if (!error.isValid()) return QString();
            return QStringLiteral("%1 (%2)").arg(kvm::localized(QStringLiteral("mail.compose.upload.fail"))).arg(error.code());
        }
        default:
            return QVariant();
    }
}

void AttachmentListModel::reloadAll() {
    if (controller_.count() != shownCount_) {
        beginResetModel();
        shownCount_ = controller_.count();
        endResetModel();
        return;
    }
    if (shownCount_ > 0) emit dataChanged(index(0), index(shownCount_ - 1));
}

void AttachmentListModel::reloadRow(int row) {
    if (row >= 0 && row < shownCount_) emit dataChanged(index(row), index(row));
}

}  // namespace kvm::attachment
