// `KVMSimpleAttachmentView`: one attachment chip as a widget, 200 x 40:
// the file-type icon, the name (its tooltip the whole name), the size
// text, a 2-pixel upload bar along the bottom for big attachments, the
// failure mark and the retry button after a failed upload, and on hover an
// overlay with the remove button (an editable chip's). A right press opens the
// chip's menu; every other press goes on to the strip the chip is a cell of.
// Every decision is the `AttachmentChip`'s; this widget draws it and
// forwards the user's acts. GUI thread.
#pragma once

#include <QWidget>

#include "UI/Components/Zorvel/Attachment/attachment_chip.h"

class QLabel;
class QMenu;
class QToolButton;

namespace kvm::attachment {

class KVMSimpleAttachmentView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 40;
    // The text styles of the name and of the size line.
    static constexpr int kNameStyle = 11;
    static constexpr int kSizeStyle = 12;

    explicit KVMSimpleAttachmentView(QWidget* parent = nullptr);
    ~KVMSimpleAttachmentView() override;

    AttachmentChip& chip() { return chip_; }
    void setDelegate(AttachmentChipDelegate* delegate) { chip_.delegate = delegate; }
    // Only an editable chip offers its remove button.
    void setEditable(bool editable);

    // The list sets the type before the name.
    void setAttchmentType(unsigned type);
    void setFileName(const QString& name);
    void setFileSize(const QString& text);
    void setProgress(double progress);
    void setError(std::optional<qint64> errorCode);
    void clearError();
    void select();
    void deselect();
    bool toggleSelect();
    void prepareForReuse();

    // The menu a press would open; null for a press that opens none.
    QMenu* makeMenu(bool rightButton, bool controlHeld, QWidget* parent);

    QToolButton* removeButton() const { return remove_; }
    QToolButton* retryButton() const { return retry_; }
    QLabel* errorInfoImageView() const { return errorMark_; }
    QWidget* mouseOverView() const { return overlay_; }
    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void layoutOverlay();
    // A failed upload not yet retried.
    bool retryOffered() const;

    AttachmentChip chip_;
    QWidget* overlay_ = nullptr;
    QToolButton* remove_ = nullptr;
    QToolButton* retry_ = nullptr;
    QLabel* errorMark_ = nullptr;
};

}  // namespace kvm::attachment
