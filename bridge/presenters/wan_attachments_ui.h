// The Qt faces of the attachment lists the compose screens edit:
// `WANAttachmentsUI` (one screen's list of ordinary, big and inline
// attachments), `WANAttachmentViewModel` (one row of it) and
// `WANInlineImageSource` (where a body finds one inline image). The
// recipient token's face is the address fields' value, `WANAttendeeToken`. Calls run on the caller's thread; a throw in the core is
// logged and gives the empty value. A row or list the core hands out again
// is the same proxy object while that proxy lives, so a screen may compare
// rows by pointer. The screen object given to `AddInterface` is the core's
// callback object (`zorvel_gen::AttachmentsInterface`); its callbacks arrive
// on the core's threads with core rows, which `WANAttachmentViewModel::
// fromCore` turns into the proxies the screen holds.
// (It has one implementer, its screen: no Qt protocol stands between it
// and the core.)
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_big_attachment.h"
#include "presenters/zorvel_gen/attachments_ui.h"

class WANAccount;

// Where an inline image of a body comes from: its content id, the address
// it is shown from, and whether it must be downloaded first.
struct WANInlineImageSource {
    QString cid;
    QString src;
    bool download = false;

    static WANInlineImageSource InlineImageSourceWithCid(const QString& cid, const QString& src, bool download) {
        return {cid, src, download};
    }
    // "<WANInlineImageSource 0x… cid:… src:… download:0>".
    QString description() const;
    // Null texts cross as empty texts.
    zorvel_gen::InlineImageSource toCore() const;
    static WANInlineImageSource fromCore(const zorvel_gen::InlineImageSource& source);
};

// One attachment row as the screens read it. Over a core row every answer
// is the core's; the screens' own kinds of row (a stored mail's or event's
// attachment) derive from it, have no core row and answer for themselves.
// A row over no core row answers empty values and does nothing.
class WANAttachmentViewModel {
public:
    using DownloadSuccess = std::function<void()>;
    using DownloadFailure = std::function<void(const WANError& error)>;

    explicit WANAttachmentViewModel(std::shared_ptr<zorvel_gen::AttachmentViewModel> core) : core_(std::move(core)) {}
    virtual ~WANAttachmentViewModel() = default;

    // The proxy of the core row, the same object while it lives; null for
    // a null row.
    static std::shared_ptr<WANAttachmentViewModel> fromCore(std::shared_ptr<zorvel_gen::AttachmentViewModel> core);
    // Null rows are left out; order kept.
    static QList<std::shared_ptr<WANAttachmentViewModel>> fromCore(const zorvel_gen::AttachmentViewModels& rows);
    // "__nimbra_" and the MD5 of the URL's file path.
    static QString GenerateCIDFromURL(const QString& url);
    const std::shared_ptr<zorvel_gen::AttachmentViewModel>& toCore() const { return core_; }

    virtual qint32 modelId() const;
    // A file URL of where the attachment's file is or will be stored.
    virtual QString localUrl() const;
    virtual QString thumbnailUrl() const;
    // A new wrapper on each call; a null one when the row has none.
    virtual WANAttachment dataModel() const;
    virtual WANBigAttachment bigDataModel() const;
    // The server id of the item that carries the attachment.
    virtual QString hostItemId() const;
    virtual QString contentId() const;
    virtual QString fileName() const;
    virtual QString extension() const;
    virtual QString displaySize() const;
    // Whether a complete file lies at `fullPath()`.
    virtual bool isLocalExist() const;
    virtual bool isBigAttachment() const;
    virtual bool isBigAttachmentCompleted() const;
    void restartBigAttachmentUpload() const;
    void pauseBigAttachmentUpload() const;
    // Returns at once; `success` or `failure` runs later on the core thread
    // that ends the download (empty closures do nothing). A throw, or a row
    // over no core row, answers `failure` at once.
    void download(DownloadSuccess success, DownloadFailure failure,
                  std::shared_ptr<zorvel_gen::ProgressCallback> progress) const;

    // The file-system path of `localUrl` (percent escapes decoded); empty
    // when there is no URL.
    QString fullPath() const;

protected:
    WANAttachmentViewModel() = default;

private:
    const std::shared_ptr<zorvel_gen::AttachmentViewModel> core_;
};

using WANAttachmentViewModelPtr = std::shared_ptr<WANAttachmentViewModel>;

class WANAttachmentsUI {
public:
    using Rows = QList<WANAttachmentViewModelPtr>;

    explicit WANAttachmentsUI(std::shared_ptr<zorvel_gen::AttachmentsUI> core) : core_(std::move(core)) {}

    // A new list for `account` (null without one, or when the core makes
    // none).
    static std::shared_ptr<WANAttachmentsUI> CreateInstance(const WANAccount& account);
    // The proxy of the core list, the same object while it lives; null for
    // a null list.
    static std::shared_ptr<WANAttachmentsUI> fromCore(std::shared_ptr<zorvel_gen::AttachmentsUI> core);
    const std::shared_ptr<zorvel_gen::AttachmentsUI>& toCore() const { return core_; }

    // `type` as `zorvel_gen::AttachmentType` (0 inline, 1 ordinary, 2 big,
    // 3 all), narrowed to 32 bits.
    void LoadAttachments(qint64 parentId, qint32 parentType, const QString& parentBizId, qint64 type);
    // Null assets are left out; an empty list changes nothing.
    void AddAssetsAsAttachment(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets);
    qint64 getAttachmentSize();
    void AddAssetsAsBigAttachment(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets);
    void AddInlineAttachment(const WANAttachment& attachment, const QString& mailId);
    // Each row contributes the core row it holds; rows over none are left
    // out.
    void RemoveAttachments(const Rows& rows);
    void UpdateInlineAttachments(const QStringList& contentIds);
    QList<WANAttachment> GenerateDataModel();
    QList<WANBigAttachment> GenerateBigAttachmentDataModel();
    void Discard();
    // Null detaches the screen.
    void AddInterface(std::shared_ptr<zorvel_gen::AttachmentsInterface> ui);
    bool hasChanged();
    qint64 totalByteSize();
    QList<WANInlineImageSource> inlineResources();
    Rows inlineAttachments();
    Rows attachments();
    Rows bigAttachments();
    Rows attachmentsIncludeBigAttachment();
    void SetAsCalendarMode(bool calendarMode);

private:
    const std::shared_ptr<zorvel_gen::AttachmentsUI> core_;
};
