// An attachment tile: one attachment of a list (icon, name, size, transfer
// progress) and its context menu. The tile does no file work; every command
// goes to its delegate, the attachment list, which opens, saves, downloads
// and previews.
//
// `RectAttachmentTile` is the wide tile (240 x 48) of the mail cell's
// attachment area; `FileInfoTile` the simpler file view with the same
// commands under fixed English titles, a right click only and no select step.
//
// Progress is in percent: below 0.001 the bar is hidden; within 0.001 of 100
// it takes the value, stops, and hides 0.2 seconds later (on the interface's
// clock); anything else shows it with that value. GUI thread.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

namespace kvm {

class AttachmentTileBase;

// What the attachment list does for its tiles; every method takes the tile.
// The optional ones have empty defaults: the list answers what it can.
class AttachmentTileDelegate {
public:
    virtual ~AttachmentTileDelegate() = default;
    virtual void onRemove(AttachmentTileBase* tile) = 0;
    virtual void onOpen(AttachmentTileBase* tile) = 0;
    virtual void onSave(AttachmentTileBase* tile) = 0;
    virtual void onSaveToDownload(AttachmentTileBase* tile) = 0;
    virtual void onCopy(AttachmentTileBase* tile) = 0;
    virtual void onSelect(AttachmentTileBase* tile) = 0;
    virtual void onDeselectAll(AttachmentTileBase* tile) = 0;
    // The names of the applications that can open the tile's file; empty
    // when the list cannot tell.
    virtual QStringList applicationsCanOpenFileFromView(AttachmentTileBase* /*tile*/) { return {}; }
    virtual void onOpenWithApplication(AttachmentTileBase* /*tile*/, const QString& /*application*/) {}
    virtual void onRetry(AttachmentTileBase* /*tile*/) {}
};

// The part both tiles share: the fields, the delegate and the commands.
class AttachmentTileBase : public QWidget {
    Q_OBJECT

public:
    explicit AttachmentTileBase(QWidget* parent = nullptr);

    void setDelegate(AttachmentTileDelegate* delegate) { delegate_ = delegate; }
    AttachmentTileDelegate* delegate() const { return delegate_; }
    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    // The context menu built afresh (also the "Open With" submenu).
    virtual QMenu* operationMenu() = 0;
    QMenu* openWithMenu();

    // The commands of the menu items, each handed to the delegate.
    void onOpenClicked();
    void onRemoveClicked();
    void onSaveClicked();
    void onSaveDownloadClicked();
    void onCopyClicked();
    void onOpenWith(const QString& application);

protected:
    // The menu for a mouse press, or null when the press opens none.
    virtual QMenu* menuForEvent(QMouseEvent* event) = 0;
    void mousePressEvent(QMouseEvent* event) override;

    AttachmentTileDelegate* delegate_ = nullptr;
    bool editable_ = false;
    // The menu last shown, owned by the tile until the next one.
    QPointer<QMenu> shownMenu_;
};

class RectAttachmentTile : public AttachmentTileBase {
    Q_OBJECT

public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 48;

    explicit RectAttachmentTile(QWidget* parent = nullptr);

    // 1: a big attachment kept on the cloud drive. Set before the name: the
    // icon depends on it.
    void setAttchmentType(unsigned type) { isBigAttachment_ = type == 1; }
    bool isBigAttachment() const { return isBigAttachment_; }
    void setFileName(const QString& name);
    void setFileSize(const QString& text);
    // No effect: the icon follows the name.
    void setFileIcon(const QImage&) {}
    void setProgress(double percent);

    bool select();
    bool deselect();
    bool toggleSelect();
    bool isSelected() const { return isSelected_; }
    // A tile taken for another row keeps its look; the list sets it again.
    void prepareForReuse() { isSelected_ = false; }

    QMenu* operationMenu() override;

    QLabel* iconView() const { return iconView_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    QLabel* fileSizeLabel() const { return fileSizeLabel_; }
    QProgressBar* progressView() const { return progressView_; }

protected:
    QMenu* menuForEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBackground(const QColor& color);

    QLabel* iconView_;
    QLabel* fileNameLabel_;
    QLabel* fileSizeLabel_;
    QProgressBar* progressView_;
    bool isSelected_ = false;
    bool isBigAttachment_ = false;
    // Counts the completions, so that a hide scheduled by an earlier one does
    // not hide a bar that has been shown again since.
    quint64 progressEpoch_ = 0;
};

class FileInfoTile : public AttachmentTileBase {
    Q_OBJECT

public:
    explicit FileInfoTile(QWidget* parent = nullptr);

    QMenu* operationMenu() override;

    QLabel* fileIconView() const { return fileIconView_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QProgressBar* progressView() const { return progressView_; }

protected:
    QMenu* menuForEvent(QMouseEvent* event) override;

private:
    QLabel* fileIconView_;
    QLabel* fileNameLabel_;
    QLabel* sizeLabel_;
    QProgressBar* progressView_;
};

}  // namespace kvm
