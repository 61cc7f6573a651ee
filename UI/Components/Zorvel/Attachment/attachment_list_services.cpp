// The attachment strip's services over the bridge and the desktop.
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "bridge/assistant/wan_api_migrate.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/netdisk/wan_cfile.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/records/wan_folder.h"

namespace kvm::attachment {

namespace {

// Holds no state of its own: each call fetches the bridge module it needs and falls back to an
// empty list, 0 or failed() when the module is not there.
class BridgeServices final : public AttachmentListServices {
public:
    // An empty list can mean a missing module or a null account as well as a mail without
    // attachments; the caller cannot tell these apart.
    QList<WANAttachment> queryAttachments(const WANAccount& account, const WANMail& mail) override {
        const auto files = WANFileModule::GetInstance();
        if (!files || account.isNull()) return {};
        // Parent type 0: a mail; attachment type 1: ordinary attachments.
        return files->queryAttachments(account, static_cast<qint64>(mail.rid()), 0, 1);
    }

    // Big attachments take the drive, the others the file module. failed() may run before this
    // call returns, so the caller must have its own state ready beforehand.
    void download(const WANAttachmentViewModel& model, const WANAccount& account, QObject* receiver,
                  std::function<void(qint64, qint64)> progress, std::function<void()> done,
                  std::function<void()> failed) override {
        if (model.isBigAttachment()) {
            downloadBig(model, account, receiver, std::move(progress), std::move(done), std::move(failed));
            return;
        }
        const auto files = WANFileModule::GetInstance();
        if (!files) {
            failed();
            return;
        }
        // The failure's code and texts are dropped, since failed() takes no arguments. It is
        // captured by copy, while done and progress are moved on.
        files->downloadAttachment(
            model.dataModel(), model.hostItemId(), QString(), account, receiver, std::move(done),
            [failed](qint64, const QString&, const QString&) { failed(); }, std::move(progress));
    }

    // A big attachment comes through the account's drive, in ranged blocks
    // that continue what a stopped program left.
    static void downloadBig(const WANAttachmentViewModel& model, const WANAccount& account, QObject* receiver,
                            std::function<void(qint64, qint64)> progress, std::function<void()> done,
                            std::function<void()> failed) {
        const WANBigAttachment row = model.bigDataModel();
        const auto migrate = WANApiMigrate::GetInstance();
        // The drive service belongs to a user, so the mail account is converted first; without the
        // converter or with a null account there is no drive.
        const auto drive =
            migrate && !account.isNull() ? WANCFileService::GetInstance(migrate->ConvertAccountToUser(account)) : nullptr;
        const QString path = model.fullPath();
        // The tests run left to right, so the target folder is created only once the drive, the
        // attachment and the path are known to be there.
        if (!drive || row.isNull() || path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
            qWarning().noquote() << "<Attachment> no drive download of a big attachment: drive" << (drive != nullptr)
                                 << "place" << !path.isEmpty();
            failed();
            return;
        }
        const qint64 total = row.size();
        // Shared between the drive's callback and the check after the start, so that done or
        // failed is reported once at most. It is set before either is called, which also silences
        // any report that arrives during that call.
        auto ended = std::make_shared<bool>(false);
        const bool started = drive->DownloadBigAttachment(
            row.bigAttachmentID(), model.fileName(), total, path, receiver,
            [ended, total, progress, done, failed](const std::shared_ptr<WANCFile>& file, bool finished) {
                if (*ended) return;
                // The error is tested before finished: a transfer that finished with an error code
                // is a failure.
                if (file && file->lastErrorCode() != 0) {
                    qWarning().noquote() << "<Attachment> big attachment download failed:" << file->lastErrorCode();
                    *ended = true;
                    failed();
                } else if (finished) {
                    *ended = true;
                    done();
                } else if (file && progress) {
                    // Turns the drive's percentage into bytes: with a total of 2000 and a progress
                    // of 25, it reports 500 of 2000.
                    progress(total * file->syncProgress() / 100, total);
                }
            });
        // The callback may already have reported a failure during the start; the flag keeps it
        // from being reported a second time.
        if (!started && !*ended) {
            qWarning().noquote() << "<Attachment> the drive did not start the big attachment's download";
            *ended = true;
            failed();
        }
    }

    // Reads the mail by its item id, then the folder that mail names, both in the first account. A
    // miss at either step gives 0.
    qint64 folderTypeOfMail(const QString& itemId) override {
        const auto account = kvm::sdkContext().firstAccount();
        const auto mails = WANMailModule::GetInstance();
        const auto folders = WANFolderModule::GetInstance();
        if (!account || !mails || !folders) return 0;
        const WANMail mail = mails->readMailWithItemID(*account, itemId);
        if (mail.isNull()) return 0;
        const WANFolder folder = folders->folderWithFolderRid(*account, static_cast<qint64>(mail.folderRID()));
        return folder.isNull() ? 0 : folder.type();
    }

    QString downloadsFolder() override {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }

    QList<DesktopApplication> applicationsFor(const QString& extension) override {
        return applicationsForExtension(extension);
    }
};

}  // namespace

// Makes a new object at each call; as it carries no state, callers need not share one.
std::shared_ptr<AttachmentListServices> defaultAttachmentListServices() { return std::make_shared<BridgeServices>(); }

}  // namespace kvm::attachment
