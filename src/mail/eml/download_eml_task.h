// Exports a stored mail as an EML file: the service writes the mail's EML
// ("email_download"), which the RPC client stores at the output path, the
// target directory joined with the file name. The directory is made when
// missing. The file name comes from outside (a subject, a server name), so
// it is reduced to one path component that stays inside the directory.
//
// The caller hears once, on "main": success once the file is in place, or
// failure with the answer's code and message (-4 when cancelled). Progress
// reports (bytes received, bytes expected, "") go to the progress callback.
//
// Threads: `process` and the answers run on "main"; progress comes from the
// RPC client's thread.
#pragma once

#include <memory>
#include <string>

#include "src/mail/eml/eml_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class DownloadEmlTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadEmlTask> {
public:
    // The answer code of a cancelled transfer.
    static constexpr int32_t kCancelledCode = -4;

    // directory + "/" + the name reduced to one safe path component.
    static std::string OutputPath(const std::string& directoryPath, const std::string& fileName);

    DownloadEmlTask(std::string directoryPath, std::string fileName, std::string itemId,
                    std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "DownloadEmlTask"; }
    void process() override;

    const std::string itemId;
    const std::string directoryPath;
    const std::string fileName;
};

}  // namespace wan
