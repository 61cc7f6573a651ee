/*
 * Chooses how a composition's attachment list is made: by a process-wide maker, swapped under a
 * mutex, or by the default when none is set.
 */
#include "presenters/compose/compose_attachment_list.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

struct MakerSlot {
    std::mutex mutex;
    ComposeAttachmentList::Maker maker;
};

// Allocated once and never deleted, so it stays usable while other statics are destroyed at exit.
MakerSlot& slot() {
    static MakerSlot* instance = new MakerSlot();
    return *instance;
}

}  // namespace

std::shared_ptr<ComposeAttachmentList> ComposeAttachmentList::Make(
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::IPreviewService>& preview,
    Modified modified) {
    // The maker is copied out and run without the lock, so it may itself call Make or SetMaker.
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(slot().mutex);
        maker = slot().maker;
    }
    return maker ? maker(account, preview, std::move(modified)) : MakeDefault(account, preview, std::move(modified));
}

ComposeAttachmentList::Maker ComposeAttachmentList::SetMaker(Maker maker) {
    std::lock_guard<std::mutex> lock(slot().mutex);
    std::swap(slot().maker, maker);
    return maker;
}

}  // namespace wan
