// The rows of the attachment strip as an item model over its controller:
// one row per attachment, read from the controller at each `data()`.
// GUI thread.
#pragma once

#include <QAbstractListModel>

namespace kvm::attachment {

class AttachmentListController;

// "Expires 2027-01-29", or "Expired 2027-01-29" once that moment has
// passed, for a big attachment the service keeps until `expiresAt`
// (seconds since the epoch); empty when it named no expiry (0 or less).
QString bigAttachmentExpiryText(qint64 expiresAt);

class AttachmentListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SizeTextRole = Qt::UserRole + 1,  // "(1.50 kBytes)"
        ExtensionRole,
        ProgressRole,  // 0 to 1
        DownloadingRole,
        SelectedRole,
        FocusedRole,
        BigRole,
        ErrorRole,  // the failure text, empty without one
        // A big attachment's "Expires 2027-01-29" (or "Expired ..."), empty
        // when the service named no expiry.
        ExpiryRole,
    };

    // What a screen reader says of a row (Qt::AccessibleTextRole): of a
    // tile its name, size, download progress, expiry and failure; of a chip
    // its name, its upload's progress or failure (or its download's
    // progress) and its expiry.
    QString accessibleText(int row) const;

    AttachmentListModel(const AttachmentListController& controller, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // After the controller changed its rows (a new count resets the view)
    // or only what they show.
    void reloadAll();
    void reloadRow(int row);

private:
    QString chipText(int row) const;

    const AttachmentListController& controller_;
    int shownCount_ = 0;
};

}  // namespace kvm::attachment
