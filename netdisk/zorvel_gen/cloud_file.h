// The generated interfaces of the cloud drive: a drive file and its transfer
// (`CFile`, `CFileUpdateCallback`) and the drive of a user (`CFileService`).
// The operations declared are those the attachment lists and the drive's
// own service use; the drive's presenters add theirs.
//
// Threads: a file reports its transfer on the thread the drive chooses;
// the lookups may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/asset.h"

namespace zorvel_gen {

class CFile;
class PhotoPreview;
class User;

// Called as a transfer progresses, with `finished` true once it has ended;
// the outcome is read from the file (`syncStatus`, `syncProgress`,
// `lastError`).
class CFileUpdateCallback {
public:
    virtual ~CFileUpdateCallback() = default;
    virtual void call(const std::shared_ptr<CFile>& file, bool finished) = 0;
};

class CFile {
public:
    virtual ~CFile() = default;

    // Row id of the file's open-file record.
    virtual int64_t dataId() = 0;
    virtual std::string partition() = 0;
    // The folder path and the name.
    virtual std::string path() = 0;
    // The service's id of the file; empty until it has been uploaded.
    virtual std::string fileId() = 0;
    virtual std::string name() = 0;
    virtual std::string extension() = 0;
    virtual int64_t size() = 0;
    // 0 when no transfer is pending; 5 when the file has no record.
    virtual int32_t syncStatus() = 0;
    // Percent of the transfer done, 0 to 100.
    virtual int32_t syncProgress() = 0;
    virtual std::string localPath() = 0;
    // The error of the last failed transfer, or null.
    virtual std::shared_ptr<Error> lastError() = 0;
    // Starts or resumes the transfer; each step is reported to `callback`.
    virtual void Sync(const std::shared_ptr<CFileUpdateCallback>& callback) = 0;
    // Stops the transfer until the next `Sync`.
    virtual void Pause() = 0;
    virtual void AssignAsset(const std::shared_ptr<Asset>& asset) = 0;
    // The drive context (CFileType); 3 for a file of the local disk.
    virtual int32_t mtType() = 0;
    // The preview of an image file, else null.
    virtual std::shared_ptr<PhotoPreview> previewItem() = 0;
};

class CFileService {
public:
    // Where `CreateFile` puts a file: the user's drive, the temporary file
    // space big attachments go to, or the domain space.
    enum SpaceType : int32_t {
        kUserDrive = 0,
        kTempFileSpace = 1,
        kDomainSpace = 2,
    };

    virtual ~CFileService() = default;

    // The drive of the signed-in user (slot 9 of the user's pool), or null
    // when the user has none.
    static std::shared_ptr<CFileService> GetInstance(const std::shared_ptr<User>& user);
    // Registers the drive's service factory; a process without the drive
    // kit registers nothing.
    static void Install();

    // A new file to be created under `path`; nothing is transferred until
    // its `Sync`.
    virtual std::shared_ptr<CFile> CreateFile(const std::string& partition, const std::string& path,
                                              const std::string& name, int32_t type) = 0;
};

}  // namespace zorvel_gen
