/*
 * Keeps the rows of one parent's attachments, from loading through user edits to the records that
 * are saved. A load reads records on a worker thread and returns to "main", where they become rows
 * and the previous load's rows leave. User additions and removals edit the same lists directly,
 * then tell the screen and the owning presenter. Loaded rows, added files and big attachments draw
 * their model ids from one shared counter, so removal and merged sorting can work across lists.
 * Generating records reads the lists as they stand, so a load still under way is not in them.
 */
#include "presenters/attachment/attachments_presenter.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {
namespace {

constexpr int32_t kAttachmentsPresenterDownloaded = 2;

// Without a file manager the answer is false, so the path is then handled as an ordinary file.
bool isDirectory(const std::string& url) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    return files && files->IsPathDir(zorvel::StringUtils::FilePathFromURL(url));
}

}  // namespace

AttachmentsPresenter::AttachmentsPresenter(std::shared_ptr<Account> account,
                                           std::shared_ptr<zorvel_gen::FileModule> fileModule,
                                           std::shared_ptr<zorvel_gen::IPreviewService> previewService,
                                           AttachmentsModifyDelegate* modifyDelegate, bool dropStaleLoads,
                                           std::shared_ptr<zorvel_gen::PlatformThread> workerThread)
    : account_(std::move(account)),
      fileModule_(std::move(fileModule)),
      previewService_(std::move(previewService)),
      workerThread_(std::move(workerThread)),
      modifyDelegate_(modifyDelegate),
      dropStaleLoads_(dropStaleLoads) {}

void AttachmentsPresenter::LoadAttachments(int64_t parentId, int32_t parentType, const std::string& parentBizId,
                                           zorvel_gen::AttachmentType type) {
    // While a load is pending this stays false, so a screen registered meanwhile through
    // AddInterface is not told of rows that have yet to arrive.
    loaded_ = false;
    // An empty business id never takes this shortcut, because two parents without one cannot be
    // told apart by it; such a parent is read again on each call.
    if (!parentBizId.empty() && parentBizId == parentBizId_) {
        loaded_ = true;
        if (interface_) interface_->OnAttachmentsUpdate(zorvel_gen::AttachmentType::All, parentBizId_);
        return;
    }
    parentBizId_ = parentBizId;
    // Set before the work is dispatched: the continuation on "main" compares its own captured id
    // with this one to see whether a later call has asked for another parent.
    parentId_ = parentId;
    if (!workerThread_) {
        if (auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
            // A serial thread runs the queries one after another, so results reach "main" in the
            // order the loads were asked for.
            workerThread_ = factory->CreateThread(kWorkerThreadName, zorvel_gen::ThreadType::SERIAL);
        }
    }
    if (!workerThread_) return;
    // weak_from_this gives an empty pointer unless a shared_ptr owns the presenter, and the load
    // would then end at the expired check. Create presenters with make_shared, as CreateInstance
    // does.
    std::weak_ptr<AttachmentsPresenter> weak = weak_from_this();
    // The worker never holds the presenter itself, so that the presenter
    // (and its rows) always go away on "main".
    workerThread_->DispatchAsync([weak, files = fileModule_, account = account_, parentId, parentType, type] {
        // This only saves a pointless query. The presenter can still go away while the query runs,
        // which is why the pointer is locked again on "main".
        if (weak.expired() || !files) return;
        auto rows = files->queryAttachments(account, parentId, parentType, type);
        postToMain([weak, parentId, parentType, type, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self) return;
            // Example: parent 7 is asked for, then parent 9 before 7's rows arrive. parentId_ is
            // now 9, so 7's rows are dropped when dropStaleLoads_ is set. When it is not set, they
            // are applied and then replaced by 9's.
            if (!self->dropStaleLoads_ || self->parentId_ == parentId) self->applyLoadedRows(rows, type);
            // The owner hears that the load ended even if its rows were dropped as stale. Loads of
            // a signature's attachments are not reported to it.
            if (self->modifyDelegate_ && parentType != kAttachmentParentSignature) {
                self->modifyDelegate_->onAttachmentsModified(false);
            }
        });
    });
}

void AttachmentsPresenter::dropRowsOfLastLoad() {
    if (lastLoadRows_.empty()) return;
    // Rows are matched by pointer, not by address or name, so a file the user added stays even if
    // it equals a loaded one. Example: the last load gave A and B and the user added C; the list
    // A, B, C becomes C. A loaded row the user has already removed is just not found.
    auto fromLastLoad = [this](const Row& row) {
        return std::find(lastLoadRows_.begin(), lastLoadRows_.end(), row) != lastLoadRows_.end();
    };
    std::erase_if(attachments_, fromLastLoad);
    std::erase_if(inlineAttachments_, fromLastLoad);
    // Cleared last, because the predicate above searches this list while both erasures run.
    lastLoadRows_.clear();
}

void AttachmentsPresenter::applyLoadedRows(const std::vector<std::shared_ptr<Attachment>>& rows,
                                           zorvel_gen::AttachmentType type) {
    (void)type;
    // The previous load's rows (and their image sources) give way to this
    // load's, so a parent loaded after another, or again, is never listed
    // twice; rows the user added stay.
    dropRowsOfLastLoad();
    inlineImageSources_.clear();
    totalByteSize_ = 0;
    std::vector<std::shared_ptr<Attachment>> resolverInput;
    for (const auto& record : rows) {
        if (!record) continue;
        // The preview address is built from the parent's business id, so a parent without one gets
        // rows with an empty thumbnail.
        const std::string thumbnail =
            parentBizId_.empty() || !previewService_
                ? std::string()
                : previewService_->GetBaseURLForImage("mail", "", parentBizId_, record->attachmentID());
        auto row = std::make_shared<AttachmentViewModelImp>(record->localURL(), thumbnail, record->fileNameInServer(),
                                                            record->byteLength(), record, nullptr, parentBizId_);
        row->setAccount(account_);
        // The counter is not reset between loads, so an id the screen kept from an earlier load
        // cannot hit a row of this one.
        row->setModelId(nextModelId_++);
        if (record->isInline()) {
            inlineAttachments_.push_back(row);
            resolverInput.push_back(record);
        } else {
            attachments_.push_back(row);
            // Only ordinary rows count here; inline images are left out of the total.
            totalByteSize_ += record->byteLength();
        }
        lastLoadRows_.push_back(row);
    }
    // The records are collected first so that the image sources are resolved in one call, which is
    // skipped when the load brought no inline rows.
    if (!resolverInput.empty()) {
        auto sources = zorvel_gen::RichBodyProcessor::GetInstance()->GetInlineImageSource(account_, parentBizId_, "",
                                                                                          resolverInput);
        inlineImageSources_.insert(inlineImageSources_.end(), sources.begin(), sources.end());
    }
    loaded_ = true;
    if (interface_) {
        // Inline is reported only when inline rows are all there is. Example: 0 ordinary and 3
        // inline rows give Inline; 2 and 3 give All, and so do two empty lists. User rows that
        // stayed are counted too.
        const auto shown = !attachments_.empty()         ? zorvel_gen::AttachmentType::All
                           : !inlineAttachments_.empty() ? zorvel_gen::AttachmentType::Inline
                                                         : zorvel_gen::AttachmentType::All;
        interface_->OnAttachmentsUpdate(shown, parentBizId_);
    }
}

void AttachmentsPresenter::AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    bool addedOrdinary = false;
    bool addedAny = false;
    for (const auto& asset : assets) {
        if (!asset) continue;
        // A reference, not a copy: the limit, the duplicate check and the insertion below must
        // work on the same list, and its address later tells which list grew.
        Rows& target = asset->isEmbedded() ? inlineAttachments_ : attachments_;
        const std::string url = asset->localUrl();
        // Summed afresh for each asset, so files added earlier in this same call count towards the
        // limit.
        int64_t sum = 0;
        bool present = false;
        for (const auto& row : target) {
            sum += row->byteSize();
            if (row->localUrl() == url) present = true;
        }
        // Tested before the limit, so picking a file again in a full list is passed over without a
        // refusal.
        if (present) continue;
        // A list may reach the limit exactly. With 50000000 bytes present, an asset of 2428800
        // bytes gives 52428800 and is taken; one byte more is refused.
        if (sum + asset->byteSize() > kMaxAttachmentBytes) {
            refuse(kSizeLimitMessage);
            // Ends the walk, so a smaller asset later in the list is not tried either. Rows added
            // before this point stay and are reported below.
            break;
        }
        if (isDirectory(url)) {
            refuse(kDirectoryMessage);
            continue;
        }
        // The row has no stored record yet; GenerateDataModel recognises that and fills the record
        // from the row itself.
        auto row = std::make_shared<AttachmentViewModelImp>(url, asset->thumbnailPath(), asset->resourceName(),
                                                            asset->byteSize(), nullptr, nullptr, "");
        row->setModelId(nextModelId_++);
        target.push_back(row);
        addedAny = true;
        if (&target == &attachments_) addedOrdinary = true;
    }
    // The screen is told only when the ordinary list grew. Adding inline rows alone still marks
    // the list as changed and reaches the owner.
    if (addedOrdinary && interface_) interface_->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Normal, parentBizId_);
    if (addedAny) {
        hasChanged_ = true;
        if (modifyDelegate_) modifyDelegate_->onAttachmentsModified(true);
    }
}

// Counts the ordinary rows as they are now, unlike totalByteSize_, which is set by a load.
// Example: a load of 300 bytes plus an added file of 200 gives 500 here and 300 there.
int64_t AttachmentsPresenter::getAttachmentSize() {
    int64_t sum = 0;
    for (const auto& row : attachments_) sum += row->byteSize();
    return sum;
}

void AttachmentsPresenter::AddInlineAttachment(const std::shared_ptr<Attachment>& row, const std::string& mailId) {
    if (!row) return;
    // The mail id is written to a copy, so the caller's record keeps its own item id.
    // GenerateDataModel later carries this id into the new record.
    auto copy = row->mutableCopy();
    copy->setItemId(mailId);
    for (const auto& existing : inlineAttachments_) {
        // A row bound to a record with the same rid is already listed, so adding it again changes
        // nothing.
        if (existing->dataModel() && existing->dataModel()->rid() == copy->rid()) return;
    }
    inlineAttachments_.push_back(std::make_shared<AttachmentViewModelImp>(
        copy->localURL(), "", copy->fileNameInServer(), copy->byteLength(), copy, nullptr, ""));
}

void AttachmentsPresenter::RemoveAttachments(const zorvel_gen::AttachmentViewModels& rows) {
    bool removedAny = false;
    bool removedBig = false;
    for (const auto& given : rows) {
        if (!given) continue;
        const int32_t id = given->modelId();
        // Ordinary and big rows take their ids from one counter, so an id found in the first list
        // need not be looked for in the second.
        auto sameId = [id](const Row& row) { return row->modelId() == id; };
        if (auto it = std::find_if(attachments_.begin(), attachments_.end(), sameId); it != attachments_.end()) {
            attachments_.erase(it);
            removedAny = true;
        } else if (auto big = std::find_if(bigAttachments_.begin(), bigAttachments_.end(), sameId);
                   big != bigAttachments_.end()) {
            bigAttachments_.erase(big);
            removedAny = true;
            removedBig = true;
        }
    }
    // Ids that match nothing, inline rows' among them, leave the change flag alone and notify no
    // one.
    if (!removedAny) return;
    if (interface_) {
        interface_->OnAttachmentsUpdate(removedBig ? zorvel_gen::AttachmentType::Normal
                                                   : zorvel_gen::AttachmentType::All,
                                        parentBizId_);
    }
    hasChanged_ = true;
    if (modifyDelegate_) modifyDelegate_->onAttachmentsModified(false);
}

void AttachmentsPresenter::UpdateInlineAttachments(const std::vector<std::string>& contentIds) {
    Rows kept;
    for (const auto& id : contentIds) {
        // The new order follows the ids given. Example: rows a, b, c with the ids b, a become b,
        // a. An id without a row is skipped, and an empty list of ids removes every inline row.
        auto it = std::find_if(inlineAttachments_.begin(), inlineAttachments_.end(),
                               [&id](const Row& row) { return row->contentId() == id; });
        if (it != inlineAttachments_.end()) kept.push_back(*it);
    }
    inlineAttachments_ = std::move(kept);
}

std::vector<std::shared_ptr<Attachment>> AttachmentsPresenter::GenerateDataModel() {
    std::vector<std::shared_ptr<Attachment>> records;
    records.reserve(attachments_.size() + inlineAttachments_.size());
    auto common = [](const Row& row) {
        auto record = std::make_shared<MutableAttachment>();
        // Name, address and size come from the row; server id, temporary location and download
        // status exist only in a stored record. A row without one is a local file and so counts as
        // downloaded.
        const auto stored = row->dataModel();
        record->setLocalURL(row->localUrl());
        record->setAttachmentID(stored ? stored->attachmentID() : std::string());
        record->setFileNameInServer(row->fileName());
        record->setByteLength(row->byteSize());
        if (stored) {
            record->setTempLocationAtServer(stored->tempLocationAtServer());
            record->setDownloadStatus(stored->downloadStatus());
        } else {
            record->setDownloadStatus(kAttachmentsPresenterDownloaded);
        }
        return record;
    };
    for (const auto& row : attachments_) {
        auto record = common(row);
        record->setIsInline(false);
        // The host item id is used for ordinary rows only in calendar mode; otherwise their
        // records carry no item id from here.
        if (calendarMode_ && !row->hostItemId().empty()) record->setItemId(row->hostItemId());
        records.push_back(record);
    }
    for (const auto& row : inlineAttachments_) {
        auto record = common(row);
        record->setIsInline(true);
        record->setContentID(row->contentId());
        const auto stored = row->dataModel();
        if (stored && !stored->itemId().empty()) {
            // Replaces the status copied by the common step: an inline row whose stored record
            // already belongs to an item is written as downloaded.
            record->setDownloadStatus(kAttachmentsPresenterDownloaded);
            record->setItemId(stored->itemId());
        }
        // Runs after the stored item id was applied, so the host's id only fills a gap and does
        // not override it.
        if (calendarMode_ && !row->hostItemId().empty() && record->itemId().empty()) {
            record->setItemId(row->hostItemId());
        }
        records.push_back(record);
    }
    return records;
}

std::vector<std::shared_ptr<BigAttachment>> AttachmentsPresenter::GenerateBigAttachmentDataModel() {
    std::vector<std::shared_ptr<BigAttachment>> records;
    records.reserve(bigAttachments_.size());
    for (const auto& row : bigAttachments_) records.push_back(row->writableBigDataModel());
    return records;
}

void AttachmentsPresenter::Discard() {
    inlineAttachments_.clear();
    attachments_.clear();
    lastLoadRows_.clear();
    // The uploads must be paused while the rows can still be reached, hence before the list is
    // cleared.
    for (const auto& row : bigAttachments_) row->pauseBigAttachmentUpload();
    bigAttachments_.clear();
}

void AttachmentsPresenter::AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>& ui) {
    interface_ = ui;
    // A load may have ended before the screen registered; without this call that screen would not
    // learn of the rows.
    if (interface_ && loaded_) interface_->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Normal, parentBizId_);
}

zorvel_gen::AttachmentViewModels AttachmentsPresenter::attachmentsIncludeBigAttachment() {
    Rows all = attachments_;
    all.insert(all.end(), bigAttachments_.begin(), bigAttachments_.end());
    // Ids grow as rows are made, so sorting by them mixes ordinary and big rows in the order they
    // were created.
    std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a->modelId() < b->modelId(); });
    return toViewModels(all);
}

void AttachmentsPresenter::RebindDataModels(const std::vector<std::shared_ptr<Attachment>>& savedRows) {
    for (const auto& saved : savedRows) {
        if (!saved) continue;
        const std::string& url = saved->localURL();
        // The search does not stop at a match: each row holding the file, in any of the three
        // lists, gets the saved record.
        for (Rows* list : {&inlineAttachments_, &bigAttachments_, &attachments_}) {
            for (const auto& row : *list) {
                const auto current = row->dataModel();
                // Both addresses are compared because a row and its bound record may name the file
                // differently, and a newly added row has no record at all.
                if ((current && current->localURL() == url) || row->localUrl() == url) row->setDataModel(saved);
            }
        }
    }
}

void AttachmentsPresenter::refuse(const std::string& messageKey) {
    if (interface_) interface_->OnUpdateAttachmentFailure(kRefusedCode, LocalizedText(messageKey));
}

zorvel_gen::AttachmentViewModels AttachmentsPresenter::toViewModels(const Rows& rows) {
    // The returned list is new but points to the same rows, so changing the list leaves the
    // presenter's alone while changing a row does not.
    return zorvel_gen::AttachmentViewModels(rows.begin(), rows.end());
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<AttachmentsUI> AttachmentsUI::CreateInstance(const std::shared_ptr<wan::Account>& account) {
    if (!account) return nullptr;
    // No owner is set, stale loads are dropped, and the null worker thread is made by the first
    // load.
    return std::make_shared<wan::AttachmentsPresenter>(account, wan::FileModule::GetInstance(),
                                                       wan::PreviewService::Create(), nullptr, true, nullptr);
}

}  // namespace zorvel_gen
