// The world of the attachment list tests: the attachments world (the SDK
// over the local test service, the real file module, one signed-in account
// with stored rows), plus recorders of what a screen and an owning
// presenter hear, and assets as the interface hands them over.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "presenters/attachment/attachments_presenter.h"
#include "src/mail_common/attachment/preview_service.h"
#include "tests/src/mail_common/attachment/attachment_world.h"

namespace presentertest {

using attachmenttest::AttachmentWorld;
using attachmenttest::writeFile;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

class FakeAsset final : public zorvel_gen::Asset {
public:
    FakeAsset(std::string url, int64_t size, bool embedded = false, std::string name = "file.bin")
        : url_(std::move(url)), name_(std::move(name)), size_(size), embedded_(embedded) {}

    std::string localUrl() override { return url_; }
    std::string thumbnailPath() override { return url_ + ".thumb"; }
    std::string resourceName() override { return name_; }
    bool isEmbedded() override { return embedded_; }
    int64_t byteSize() override { return size_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    const std::string url_;
    const std::string name_;
    const int64_t size_;
    const bool embedded_;
};

// Everything a screen heard, in order, as short texts ("update 3 mail-1",
// "failure 2 <message>", "progress <sent>/<total>", "finished", "failed
// <code>").
class RecordingScreen final : public zorvel_gen::AttachmentsInterface {
public:
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string& parentBizId) override {
        heard.push_back("update " + std::to_string(static_cast<int32_t>(type)) + " " + parentBizId);
    }
    void OnUpdateAttachmentFailure(int32_t code, const std::string& message) override {
        heard.push_back("failure " + std::to_string(code) + " " + message);
    }
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t sent,
                                           int64_t total) override {
        heard.push_back("progress " + std::to_string(sent) + "/" + std::to_string(total));
    }
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&) override {
        heard.push_back("finished");
    }
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>& error) override {
        heard.push_back("failed " + std::to_string(error ? error->error_code() : 0));
    }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    std::vector<std::string> heard;
};

class RecordingOwner final : public wan::AttachmentsModifyDelegate {
public:
    void onAttachmentsModified(bool added) override { heard.push_back(added); }
    std::vector<bool> take() { return std::exchange(heard, {}); }

    std::vector<bool> heard;
};

class PresenterWorld : public AttachmentWorld {
public:
    // A list as the compose presenter makes it (owner, every load applied)
    // or as a reader makes it (no owner, stale loads dropped).
    std::shared_ptr<wan::AttachmentsPresenter> makeList(bool composing) {
        auto list = std::make_shared<wan::AttachmentsPresenter>(account, files(), wan::PreviewService::Create(),
                                                                composing ? &owner : nullptr, !composing, worker);
        list->AddInterface(screen);
        return list;
    }

    // A local file of the test folder, as a file address.
    std::string fileUrl(const std::string& name, const std::string& bytes = "x") {
        const std::string path = world.folder.file("assets/" + name);
        writeFile(path, bytes);
        return zorvel::StringUtils::URLFromFilePath(path);
    }

    // Loads and waits until the list applied (or dropped) the rows.
    void loadAndWait(const std::shared_ptr<wan::AttachmentsPresenter>& list, int64_t parentRid,
                     const std::string& bizId, int32_t parentType = wan::kAttachmentParentMail) {
        list->LoadAttachments(parentRid, parentType, bizId, zorvel_gen::AttachmentType::All);
        waitForLoads();
    }
    // Every load asked for so far has read its rows (the worker is serial)
    // and been applied or dropped on "main".
    void waitForLoads() {
        worker->DispatchSync([] {});
        drainMain();
    }

    std::shared_ptr<zorvel_gen::PlatformThread> worker =
        zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()->CreateThread(
            wan::AttachmentsPresenter::kWorkerThreadName, zorvel_gen::ThreadType::SERIAL);
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    RecordingOwner owner;
};

// The file names of rows, in order.
inline std::vector<std::string> namesOf(const zorvel_gen::AttachmentViewModels& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row->fileName());
    return names;
}

}  // namespace presentertest
