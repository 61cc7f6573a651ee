// A file or folder of one user's drive as the presenters and the attachment
// lists see it: a stored open-file row (or a new one not stored yet) and
// the user it belongs to. Transfers and renames are asked for by message:
// the user's drive service hears them on the drive's queues, which are
// looked up at each call (an entity may outlive the queues or come before
// them). Progress is read from the row the service reports.
//
// Threads: "main".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "netdisk/zorvel_gen/cloud_file.h"

namespace zorvel_gen {
class PhotoPreview;
class User;
}  // namespace zorvel_gen

namespace wan {

class Account;
class OpenFile;
class MutableOpenFile;
class SDKContext;

// Whose drive a file is of.
struct CFileOwner {
    std::shared_ptr<SDKContext> context;
    std::shared_ptr<Account> account;
    std::string email;

    // The signed-in user's; empty fields for another kind of user.
    static CFileOwner Of(const std::shared_ptr<zorvel_gen::User>& user);
};

class CFile : public zorvel_gen::CFile, public std::enable_shared_from_this<CFile> {
public:
    // (code, message, domain); code 0 with empty texts on success.
    using Completion = std::function<void(int64_t, const std::string&, const std::string&)>;
    static constexpr int32_t kNoRow = 5;
    static constexpr int32_t kNotReady = -1;
    static constexpr int32_t kNoItem = 1013;
    static constexpr int32_t kNoWritableRow = 1001;
    static constexpr int32_t kDownloading = 1002;
    static constexpr int32_t kCloudAccess = 1;

    // The file of a stored row, read as given; its first change goes to a
    // writable copy. The local path is worked out here, once.
    CFile(std::shared_ptr<OpenFile> row, CFileOwner owner, bool preserveDir);
    // A new entry under `dir`, not stored: waiting for its upload (status 2).
    CFile(CFileOwner owner, const std::string& name, const std::string& dir, const std::string& partition,
          bool isFolder, int32_t moduleType, bool preserveDir);

    // Stores the new row (a file first takes the next upload order of its
    // folder). False when it could not be written.
    bool SetupModel();
    // The entity's writable row; without one a writable copy of its row,
    // which the entity does not keep; null without a row.
    std::shared_ptr<MutableOpenFile> mutableOpenFile();
    const std::shared_ptr<OpenFile>& row() const { return row_; }
    const CFileOwner& owner() const { return owner_; }

    int64_t dataId() override;
    std::string partition() override;
    std::string path() override;
    // The service's id; the row id while the file has none.
    std::string fileId() override;
    std::string name() override;
    std::string extension() override;
    int64_t size() override;
    int32_t syncStatus() override;
    // The stored row's progress when the entity was made, or the one set for
    // an upload the view follows.
    int32_t syncProgress() override;
    void setSyncProgress(int32_t percent) { progress_ = percent; }
    std::string localPath() override;
    // Null while the last transfer has not failed (codes of 0 and below); the
    // code alone otherwise.
    std::shared_ptr<zorvel_gen::Error> lastError() override;
    void Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) override;
    void Pause() override;
    // A new entry takes the asset's content and is stored (a folder is only
    // stored); an entity of a stored row is left as it is.
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) override;
    int32_t mtType() override;
    std::shared_ptr<zorvel_gen::PhotoPreview> previewItem() override;

    std::string fileInfo();
    bool isDir();
    int32_t fileCount();
    int64_t createTime();
    int64_t modidyTime();
    // 1: a drive item (a local file answers 2).
    int32_t accessType() { return kCloudAccess; }
    std::string author();
    std::string authorAlias();
    // The stored row's share list only.
    std::vector<std::string> shareList();
    int32_t Write(const std::string& bytes);
    // The local copy's bytes to `done` (not called when nothing could be
    // read); 1002 while the file is being downloaded.
    int32_t Read(const std::function<void(const std::string& bytes, const std::string& mime)>& done);
    // Takes a local file for upload (status 3) and stores the row; 1001
    // without a writable row.
    int32_t AssignLocalFile(const std::string& path);
    bool isSupportDocPreview();
    // The web preview address of the stored item; 1013 at once, once, for a
    // file not on the service yet. The handle is the queued request's (null
    // when it answered at once): a cancel before it ran ends it with 213.
    std::shared_ptr<zorvel_gen::ICancel> GetDocPreviewURL(std::function<void(const std::string& url)> done,
                                                          Completion failed);

    // Answers `completion` once, with the outcome of the drive's last report
    // (the reports before it are progress); kNotReady when no drive hears
    // the queue, as a rename nobody runs would otherwise never be answered.
    void Rename(const std::string& name, Completion completion);
    // Shares the stored item with the addresses, or stops sharing it; 1013
    // at once (and a null handle) for a file not on the service yet. The
    // handle is the queued request's, as for the preview address.
    std::shared_ptr<zorvel_gen::ICancel> AppendSharedTo(const std::vector<std::string>& users, Completion completion);
    std::shared_ptr<zorvel_gen::ICancel> CancelSharedTo(const std::vector<std::string>& users, Completion completion);

private:
    std::shared_ptr<zorvel_gen::ICancel> share(const std::vector<std::string>& users, bool cancel,
                                               Completion completion);
    std::shared_ptr<OpenFile> current() const;
    // The local file of the stored row: the user's own file when it is
    // there, else the drive cache's place for it.
    std::string localPathOfRow() const;
    // The writable row, a kept copy of the stored row when there is none.
    std::shared_ptr<MutableOpenFile> writableRow();

    std::shared_ptr<OpenFile> row_;
    std::shared_ptr<MutableOpenFile> mutable_;
    const CFileOwner owner_;
    const bool preserveDir_;
    int32_t progress_ = 0;
    // Made from a stored row (not a new entry).
    bool fromRow_ = false;
    // Fixed when the entity is made; changed by `AssignLocalFile` and
    // `AssignAsset`.
    std::string localPath_;
    std::shared_ptr<zorvel_gen::PhotoPreview> preview_;
};

}  // namespace wan
