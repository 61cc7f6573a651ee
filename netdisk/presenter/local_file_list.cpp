#include "netdisk/presenter/local_file_list.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/pinyin.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/presenter/cfile_selection.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace zorvel_gen {

std::shared_ptr<CFileListUI> CFileListUI::CreateLocalFileList(const std::string& folder) {
    return std::make_shared<wan::CLocalFileListPresenter>(folder);
}

}  // namespace zorvel_gen

namespace wan {

CLocalFile::CLocalFile(std::shared_ptr<zorvel_gen::PlatformFileInfo> entry)
    : entry_(std::move(entry)), sortName_(PinyinOfString(entry_->diplay_name())) {}

namespace {

void answerNotOnTheDrive(const CLocalFile::Completion& completion) {
    if (!completion) return;
    CFileError error(CLocalFile::kNotOnTheDrive);
    completion(error.error_code(), error.error_msg(), error.domain());
}

}  // namespace

void CLocalFile::Rename(const std::string&, const Completion& completion) { answerNotOnTheDrive(completion); }

void CLocalFile::AppendSharedTo(const std::vector<std::string>&, const Completion& completion) {
    answerNotOnTheDrive(completion);
}

void CLocalFile::CancelSharedTo(const std::vector<std::string>&, const Completion& completion) {
    answerNotOnTheDrive(completion);
}

void CLocalFile::GetDocPreviewURL(const std::function<void(const std::string&)>&, const Completion& failed) {
    answerNotOnTheDrive(failed);
}

CLocalFileListPresenter::CLocalFileListPresenter(std::string folder) : folder_(std::move(folder)) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto factory = holder ? holder->thread_factory.load() : nullptr;
    // A serial thread: one listing at a time, in order. Its kind is the
    // serial one: 2 names the log thread here, and the factory makes every
    // kind but the main one alike.
    if (factory) worker_ = factory->CreateThread("biz.localfile", zorvel_gen::ThreadType::SERIAL);
}

void CLocalFileListPresenter::Refresh() {
    std::weak_ptr<CLocalFileListPresenter> weak = weak_from_this();
    auto job = [weak, folder = folder_] {
        if (!weak.lock()) return;
        auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
        auto manager = holder ? holder->file_manager.load() : nullptr;
        std::vector<std::shared_ptr<CLocalFile>> entries;
        if (manager) {
            for (auto& entry : manager->ListContensAtPath(folder)) {
                if (entry) entries.push_back(std::make_shared<CLocalFile>(std::move(entry)));
            }
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a->sortName() < b->sortName(); });
        std::vector<std::shared_ptr<zorvel_gen::CFile>> files(entries.begin(), entries.end());
        postToMain([weak, files = std::move(files)] {
            auto self = weak.lock();
            if (!self) return;
            self->files_ = files;
            if (self->screen_) self->screen_->onListUpdate();
        });
    };
    if (worker_) {
        worker_->DispatchAsync(job);
    } else {
        job();
    }
}

std::shared_ptr<zorvel_gen::CFile> CLocalFileListPresenter::fileAtIndex(int32_t index, int32_t) {
    return index >= 0 && index < filesCount() ? files_[static_cast<size_t>(index)] : nullptr;
}

bool CLocalFileListPresenter::fileSelectedAtIndex(int32_t index, int32_t group) {
    auto file = fileAtIndex(index, group);
    return file && CFileSelection::Shared().files.count(file->path()) != 0;
}

std::vector<std::shared_ptr<zorvel_gen::CFile>> CLocalFileListPresenter::selectedFileList() {
    std::vector<std::shared_ptr<zorvel_gen::CFile>> out;
    for (const auto& [key, file] : CFileSelection::Shared().files) out.push_back(file);
    return out;
}

int32_t CLocalFileListPresenter::selectedFileCount() {
    return static_cast<int32_t>(CFileSelection::Shared().files.size());
}

void CLocalFileListPresenter::AddInterface(const std::shared_ptr<zorvel_gen::CFileListInterface>& screen) {
    if (screen == screen_) return;
    screen_ = screen;
    if (screen_) Refresh();
}

void CLocalFileListPresenter::BeginEdit() {
    if (editing_) return;
    editing_ = true;
    if (screen_) screen_->onListUpdate();
}

void CLocalFileListPresenter::EndEdit() {
    if (!editing_) return;
    ClearSelects();
    editing_ = false;
    if (screen_) screen_->onListUpdate();
}

void CLocalFileListPresenter::SetSelectConfig(int32_t maxCount, int64_t maxSize, int64_t fileSize) {
    SetFileSelectionLimits(maxCount, maxSize, fileSize);
}

void CLocalFileListPresenter::ToggleAllSelect() { ToggleAllFilesSelection(files_, screen_.get()); }

void CLocalFileListPresenter::ToggleSelectIndex(int32_t index, int32_t group) {
    ToggleOneFileSelection(fileAtIndex(index, group), index, group, screen_.get());
}

void CLocalFileListPresenter::ClearSelects() { CFileSelection::Shared().files.clear(); }

}  // namespace wan
