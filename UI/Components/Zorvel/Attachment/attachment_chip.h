// The compose window's attachment chip, as decisions without a widget: the
// compact cell of an attachment (file-type icon, name, size text, a thin
// upload bar for big attachments, a failure mark with a retry button after
// a failed upload, a hover overlay with a remove button, and the context
// menu). Chips are the cells of the attachment strip
// (`WANAttachmentsListView`) in its compact style, which fills them and is
// their delegate; this class holds what a chip shows and in what order it
// tells its delegate what the user did.
//
// `WANFileAsset` hands a local file, an attachment or an image inserted
// into a body, to the presenters as a `zorvel::WANAsset`. GUI thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

namespace kvm::attachment {

class AttachmentChip;

// What a chip tells its list. Every operation does nothing by default.
class AttachmentChipDelegate {
public:
    virtual ~AttachmentChipDelegate() = default;
    virtual void onRemove(AttachmentChip&) {}
    virtual void onOpen(AttachmentChip&) {}
    virtual void onSave(AttachmentChip&) {}
    virtual void onSaveToDownload(AttachmentChip&) {}
    virtual void onCopy(AttachmentChip&) {}
    virtual void onSelect(AttachmentChip&) {}
    virtual void onDeselectAll(AttachmentChip&) {}
    // The applications that can open the chip's file; nullopt when the
    // list does not say (the open-with menu is then empty).
    virtual std::optional<QStringList> applicationsCanOpenFileFromView(AttachmentChip&) { return std::nullopt; }
    virtual void onOpenWithApplication(AttachmentChip&, const QString& /*application*/) {}
    virtual void onRetry(AttachmentChip&) {}
    // Whether open, open with, save and copy can act on the chip's file
    // now; a list whose file is not at hand leaves them out of the menu.
    virtual bool offersFileCommands(AttachmentChip&) { return true; }
};

// One entry of the chip's menu.
struct ChipMenuItem {
    enum class Action { Remove, Open, OpenWith, Save, SaveToDownload, Copy, Separator };
    Action action = Action::Separator;
    QString titleKey;           // a key of "KVMLocalized"; empty for a separator
    QStringList openWithItems;  // the submenu of the open-with item
};

class AttachmentChip {
public:
    // Attachment type 1 is a big (cloud-drive) attachment.
    static constexpr unsigned kBigAttachmentType = 1;
    static QColor normalBackground() { return QColor(247, 247, 247); }
    static QColor bigBackground() { return QColor(225, 239, 254); }
    static QColor progressFill() { return QColor(0, 119, 255); }
    static QColor progressTrack() { return QColor(226, 226, 226); }
    static QColor failureMark() { return QColor(250, 71, 66); }
    // "(<display size>)", the size text the list gives a chip.
    static QString sizeTextForBytes(qint64 bytes);

    AttachmentChipDelegate* delegate = nullptr;  // not owned: the list
    bool editable = false;

    void setFileName(const QString& name);
    const QString& fileName() const { return fileName_; }
    // The name's tooltip is the name itself.
    const QString& fileNameToolTip() const { return fileName_; }
    void setFileSize(const QString& text) { fileSize_ = text; }
    const QString& fileSize() const { return fileSize_; }
    // The icon of the name's type at 48 x 48 (with the big-attachment
    // badge for a big attachment: set the type before the name).
    const QImage& fileIcon() const { return icon_; }

    // A normal attachment shows no upload bar, also on a chip that showed a
    // big one before.
    void setAttchmentType(unsigned type);
    bool isBigAttachment() const { return isBig_; }

    // Big attachments only: the bar hides when the value is within 0.0001
    // of 1 and shows otherwise.
    void setProgress(double progress);
    bool isProgressShown() const { return progressShown_; }
    double progress() const { return progress_; }

    // A failed upload: the mark shows with "<upload failed>(<code>)" and
    // the retry button shows with the overlay. No error: nothing changes.
    void setError(std::optional<qint64> errorCode);
    // The row's failure is over (retried, or the chip shows another row).
    void clearError();
    bool isErrorShown() const { return errorShown_; }
    const QString& errorToolTip() const { return errorToolTip_; }
    bool isRetryShown() const { return retryShown_; }

    // The hover overlay (with the remove button, editable or not).
    void setHovered(bool hovered) { hovered_ = hovered; }
    bool isOverlayShown() const { return hovered_; }

    void select();
    void deselect();
    bool toggleSelect();
    bool isSelected() const { return selected_; }
    QColor backgroundColor() const;

    // The menu for a press: only a right press, or a left press with Ctrl,
    // gets one; the chip then becomes the list's only selected chip.
    std::optional<QList<ChipMenuItem>> menuForPress(bool rightButton, bool controlHeld);

    // ---- the user
    void onRemoveClicked();
    void onRetryClicked();
    void onOpenClicked();
    void onOpenWith(const QString& application);
    void onSaveClicked();
    void onSaveDownloadClicked();
    void onCopyClicked();

    void prepareForReuse();

private:
    void becomeOnlySelection();

    QString fileName_;
    QString fileSize_;
    QImage icon_;
    bool isBig_ = false;
    bool selected_ = false;
    bool progressShown_ = false;
    double progress_ = 0;
    bool errorShown_ = false;
    bool retryShown_ = false;
    QString errorToolTip_ = QStringLiteral("...");
    bool hovered_ = false;
};

}  // namespace kvm::attachment

namespace zorvel {

// A local file as an asset: an attachment, or (inline) an image of the body.
class WANFileAsset final : public WANAsset {
public:
    // An attachment file, not inline.
    static std::shared_ptr<WANFileAsset> withFilePathURL(const QUrl& fileUrl);
    // An image inserted into the body, inline.
    static std::shared_ptr<WANFileAsset> withImagePathURL(const QUrl& fileUrl);

    WANFileAsset(QUrl fileUrl, bool isInline) : fileUrl_(std::move(fileUrl)), isInline_(isInline) {}

    const QUrl& fileURL() const { return fileUrl_; }
    bool isInline() const { return isInline_; }

    // The file URL's text ("file:…").
    QString localUrl() const override;
    QString thumbnailUrl() const override { return {}; }
    // The URL's last path component.
    QString resourceName() const override;
    // From the file system; 0 when it cannot be read.
    qint64 byteSize() const override;
    bool isEmbedded() const override { return isInline_; }
    QString thumbnailPath() const override { return {}; }
    // The file's bytes; empty when unreadable.
    QByteArray contentData() const override;
    QString localPath() const override { return fileUrl_.toLocalFile(); }

private:
    QUrl fileUrl_;
    bool isInline_ = false;
};

}  // namespace zorvel
