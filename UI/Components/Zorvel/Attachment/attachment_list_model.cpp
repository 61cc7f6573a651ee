/*
 * Answers the views' questions about rows by asking the controller afresh, so the one thing stored
 * here is shownCount_, the number of rows the views were last told of. After a change in the
 * controller, reloadAll() or reloadRow() has to be called, since the model connects to no signal
 * itself. Spoken text takes its own path: accessibleText() composes it for tiles and hands chips
 * to chipText(), and both use the same expiry helper as ExpiryRole.
 */
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"

namespace kvm::attachment {

namespace {

QString expiryText(const WANAttachmentViewModel& model) {
    if (!model.isBigAttachment()) return QString();
    return bigAttachmentExpiryText(model.bigDataModel().expireTime());
}

}  // namespace

// The clock is read at each call, so the wording turns to expired at the next read after the
// moment, and the exact second already counts as past. The day is the local one: an expiry at
// 01:00 UTC shows the previous date two hours further west.
QString bigAttachmentExpiryText(qint64 expiresAt) {
    if (expiresAt <= 0) return QString();
    const QString day = QDateTime::fromSecsSinceEpoch(expiresAt).date().toString(QStringLiteral("yyyy-MM-dd"));
    const bool past = QDateTime::currentSecsSinceEpoch() >= expiresAt;
    return kvm::localized(past ? QStringLiteral("mail.attachment.big.expired")
                               : QStringLiteral("mail.attachment.big.expires"))
        .arg(day);
}

QString AttachmentListModel::accessibleText(int row) const {
    const auto model = controller_.at(row);
    if (!model) return QString();
    if (controller_.attachmentStyle() == 0) return chipText(row);
    QStringList parts{model->fileName(), model->displaySize()};
    const double progress = controller_.shownProgress(row);
    if (controller_.isDownloading(row) && progress < 1.0) {
        // Truncated, not rounded: 0.999 gives 99, so 100 is not spoken while the download still
        // runs. The clamp keeps a negative progress from being read out.
        const int percent = static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100.0);
        parts << kvm::localized(QStringLiteral("mail.attachment.downloading")).arg(percent);
    }
    const QString expiry = expiryText(*model);
    if (!expiry.isEmpty()) parts << expiry;
    const WANError error = controller_.error(row);
    if (error.isValid()) {
        parts << QStringLiteral("%1 (%2)").arg(kvm::localized(QStringLiteral("mail.compose.upload.fail"))).arg(error.code());
    }
    // Drops empty parts, such as a missing size, which would otherwise leave two commas in a row.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// Uses the model without a null check, so the row must exist; accessibleText() has tested it
// before calling.
QString AttachmentListModel::chipText(int row) const {
    const auto model = controller_.at(row);
    const QString name = model->fileName();
    // A chip shows its size; it is heard by its name and what its upload
    // or download is doing.
    QString spoken = name;
    const double progress = std::clamp(controller_.shownProgress(row), 0.0, 1.0);
    const int percent = static_cast<int>(progress * 100.0);
    // The first state that fits wins: failure, then upload, then download, else the name alone. An
    // upload is inferred from an editable strip and a big attachment whose progress is more than
    // 0.0001 away from 1, so 0.5 is spoken as 50 percent and 0.99995 counts as complete.
    if (controller_.error(row).isValid()) {
        spoken = kvm::localized(QStringLiteral("mail.attachment.uploadFailed")).arg(name);
    } else if (controller_.editable && model->isBigAttachment() && std::abs(progress - 1.0) > 0.0001) {
        spoken = kvm::localized(QStringLiteral("mail.attachment.uploading")).arg(name).arg(percent);
    } else if (controller_.isDownloading(row) && progress < 1.0) {
        // Both texts go in with one arg() call, so a "%2" inside a file name stays as it is.
        spoken = QStringLiteral("%1, %2").arg(name, kvm::localized(QStringLiteral("mail.attachment.downloading")).arg(percent));
    }
    const QString expiry = expiryText(*model);
    return expiry.isEmpty() ? spoken : QStringLiteral("%1, %2").arg(spoken, expiry);
}

// Keeps a reference to the controller, which must therefore outlive the model.
AttachmentListModel::AttachmentListModel(const AttachmentListController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), shownCount_(controller.count()) {}

// Reports the announced count, not the controller's current one, because a view must not see the
// number change outside a reset.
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
        case Qt::AccessibleTextRole:
            return accessibleText(index.row());
        case ExpiryRole:
            return expiryText(*model);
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
    // A new count has to be stored between beginResetModel() and endResetModel(), so that views
    // ask for rowCount() again and get the new value. With an equal count, dataChanged covers
    // every row and, naming no roles, every role.
    if (controller_.count() != shownCount_) {
        beginResetModel();
        shownCount_ = controller_.count();
        endResetModel();
        return;
    }
    // An empty list has no last index to name, so nothing is emitted.
    if (shownCount_ > 0) emit dataChanged(index(0), index(shownCount_ - 1));
}

void AttachmentListModel::reloadRow(int row) {
    // Checked against shownCount_: if the controller grew from 3 rows to 4, row 3 is ignored here
    // until reloadAll() has announced it.
    if (row >= 0 && row < shownCount_) emit dataChanged(index(row), index(row));
}

}  // namespace kvm::attachment
