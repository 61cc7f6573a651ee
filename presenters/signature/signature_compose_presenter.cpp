/*
 * Loads a user's signature into the compose editor and saves the edited one, together with its
 * inline images, to the database. A load reloads the signature list, picks one entry, waits for
 * its attachments if it has resources, and then hands the body to the screen. A save writes the
 * signature row and its attachment rows in one transaction, then runs the load path again, so the
 * screen hears the outcome through the same call. Closures that may outlive the presenter hold it
 * weakly.
 */
#include "presenters/signature/signature_compose_presenter.h"

#include <utility>
#include <vector>

#include "account.h"
#include "attachment.h"
#include "compose_signature.h"
#include "gem/sql_query.h"
#include "presenters/attachment/attachments_presenter.h"
#include "presenters/attachment/weak_attachments_interface.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/signature/signature.h"
#include "src/mail_common/signature/signatures.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace wan {

namespace {

using LoadCallback = _cbwrapper<zorvel_gen::BaseCallback, void>;

// Writes the local signature row and replaces its attachment rows; false
// as soon as a statement fails, so that the caller rolls everything back.
bool writeLocalSignature(const std::shared_ptr<gem::Context>& db,
                         const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& userId,
                         const std::string& body, const std::vector<std::shared_ptr<MutableAttachment>>& copies) {
    // An existing local row is edited through a mutable copy, so its other columns keep their
    // values; if there is none, `row` stays null and a new one is built below.
    std::shared_ptr<MutableComposeSignature> row;
    if (auto query = ComposeSignature::queryWithCondition("isLocal = ?", connection)) {
        query->bind(int32_t{1});
        if (query->next()) {
            if (auto found = ComposeSignature::objectFromQuery(query, 0, false)) row = found->mutableCopy();
        }
    }
    // Remembered before `row` is filled in, because afterwards it is never null and could not tell
    // an update from an insert.
    const bool found = row != nullptr;
    if (!found) {
        row = std::make_shared<MutableComposeSignature>();
        row->addToContext(db);
        row->setUser_id(userId);
        row->setIsLocal(true);
        row->setTitle(Signature::kLocalTitle);
        row->setItemID(Signature::kLocalItemId);
    }
    row->setSignature(body);
    row->setHasAttachments(!copies.empty());
    if (!(found ? row->updateObject(connection) : row->insertObject(connection))) return false;
    const auto rid = static_cast<int64_t>(row->rid());
    // The ids are gathered first and the query ends with its block, so no read of this table is
    // still open while its rows are deleted.
    std::vector<int64_t> former;
    if (auto query = Attachment::queryWithCondition("parentRID = ? AND parentType = ?", connection)) {
        query->bind(rid);
        query->bind(int32_t{SignatureComposePresenter::kSignatureParent});
        for (const auto& attachment : Attachment::objectsFromQuery(query)) {
            if (attachment) former.push_back(static_cast<int64_t>(attachment->rid()));
        }
    }
    // Deleting must come before inserting, since a copy may still carry the rid of a former row.
    // With former rids 7 and 8 and copies with rids 7 and 0, both old rows go, 7 is written anew
    // and the other copy is added as a new row. In the reverse order, the fresh 7 would be deleted
    // again.
    for (const int64_t formerRid : former) {
        auto drop =
            gem::SQLQuery::prepare(connection, "DELETE FROM " + Attachment::tableName() + " WHERE rid = ?", false);
        if (!drop) return false;
        drop->bind(formerRid);
        if (!drop->execute()) return false;
    }
    for (const auto& copy : copies) {
        // The parent's rid is taken after the signature row was written, so the link holds for a
        // new signature as well as an existing one.
        copy->setParentRID(rid);
        if (copy->rid() == 0) copy->addToContext(db);
        if (!copy->insertObject(connection)) return false;
    }
    return true;
}

}  // namespace

// The attachments presenter is given the member `account_`, as the parameter has already been
// moved from; this relies on `account_` being declared before `attachmentsPresenter_`.
SignatureComposePresenter::SignatureComposePresenter(std::shared_ptr<Account> account)
    : account_(std::move(account)),
      attachmentsPresenter_(std::make_shared<AttachmentsPresenter>(account_, FileModule::GetInstance(),
                                                                   PreviewService::Create(), nullptr, true, nullptr)) {}

std::shared_ptr<zorvel_gen::AttachmentsUI> SignatureComposePresenter::attachmentsUi() { return attachmentsPresenter_; }

std::string SignatureComposePresenter::signatureBody() {
    return currentSignature_ ? currentSignature_->body() : std::string();
}

// A screen that attaches after a load has ended gets the body at once; one that attaches earlier
// gets it from `finishLoading`. A new screen replaces the former one.
void SignatureComposePresenter::AddInterface(const std::shared_ptr<zorvel_gen::SignatureComposeInterface>& ui) {
    ui_ = ui;
    if (loaded_ && ui_) ui_->OnLoadSignature(signatureBody());
}

// Each step runs only if the one before it gave a result, so a missing account, SDK, user,
// platform or root ends in null, which `LoadSignature` takes as nothing to read.
std::shared_ptr<zorvel_gen::Signatures> SignatureComposePresenter::SignaturesOf(
    const std::shared_ptr<Account>& account) {
    auto sdk = account ? zorvel_gen::OpenSDK::GetSDK() : nullptr;
    auto user = sdk ? sdk->GetUserFromEmail(account->email()) : nullptr;
    auto platform = user ? Platform::GetInstance() : nullptr;
    auto root = platform ? platform->GetRoot(user) : nullptr;
    return root ? root->allSignatures() : nullptr;
}

void SignatureComposePresenter::LoadSignature() {
    auto signatures = std::dynamic_pointer_cast<Signatures>(SignaturesOf(account_));
    if (!signatures) {
        // No signed-in user to read from: the editor starts empty.
        finishLoading();
        return;
    }
    // The presenter is held weakly, so closing the editor drops the answer; the list is held
    // strongly, so it still exists when the reload reports back.
    std::weak_ptr<SignatureComposePresenter> weak = weak_from_this();
    auto continuation = std::make_shared<LoadCallback>([weak, signatures] {
        if (auto self = weak.lock()) self->onSignaturesLoaded(signatures);
    });
    signatures->reloadSignaturesForLocal([continuation] { continuation->call(); });
}

void SignatureComposePresenter::onSignaturesLoaded(const std::shared_ptr<zorvel_gen::Signatures>& signatures) {
    std::shared_ptr<zorvel_gen::Signature> chosen;
    // The loop does not stop at a match, so the last local signature wins: with entries remote,
    // local, local, index 2 is chosen. Without a local one the first entry is used, and an empty
    // list leaves null, which shows as an empty body.
    const int32_t count = signatures->count();
    for (int32_t i = 0; i < count; ++i) {
        auto item = signatures->item(i);
        if (item && item->isLocal()) chosen = item;
    }
    if (!chosen && count > 0) chosen = signatures->item(0);
    // Set before the attachments are requested, because `OnAttachmentsUpdate` ends in
    // `finishLoading`, which reads the body from here.
    currentSignature_ = chosen;
    auto signature = std::dynamic_pointer_cast<Signature>(chosen);
    if (chosen && chosen->hasResource() && signature) {
        // The body waits for its images: the editor shows them from the list.
        if (!listInterface_) {
            listInterface_ = std::make_shared<WeakAttachmentsInterface<SignatureComposePresenter>>(weak_from_this());
        }
        // The listener is put on before the load starts, so that an answer given during the call
        // is heard too.
        attachmentsPresenter_->AddInterface(listInterface_);
        attachmentsPresenter_->LoadAttachments(signature->rid(), kSignatureParent, kSignatureBizId,
                                               zorvel_gen::AttachmentType::Inline);
        return;
    }
    finishLoading();
}

// Ends the wait begun in `onSignaturesLoaded`. The listener is taken off first, since one update
// is enough to finish a load; the next load with resources puts it on again.
void SignatureComposePresenter::OnAttachmentsUpdate(zorvel_gen::AttachmentType, const std::string&) {
    attachmentsPresenter_->AddInterface(nullptr);
    finishLoading();
}

void SignatureComposePresenter::finishLoading() {
    loaded_ = true;
    if (ui_) ui_->OnLoadSignature(signatureBody());
}

void SignatureComposePresenter::UpdateSignature(const std::string& body) {
    // The editor hears the end of every save: the signature as stored then.
    if (!account_) {
        finishLoading();
        return;
    }
    // The attachments are copied when the save is asked for, so the transaction works on its own
    // objects. Their parent type is set here, but the parent's rid only inside the transaction,
    // where the signature row is known.
    std::vector<std::shared_ptr<MutableAttachment>> copies;
    for (const auto& attachment : attachmentsPresenter_->GenerateDataModel()) {
        if (!attachment) continue;
        auto copy = attachment->mutableCopy();
        copy->setParentType(kSignatureParent);
        copy->setDownloadStatus(kDownloaded);
        copies.push_back(std::move(copy));
    }
    auto db = SDKContext::sharedInstance()->GetContext(account_->email());
    if (!db) {
        finishLoading();
        return;
    }
    // The write itself does not need the presenter: if the editor closes meanwhile, the signature
    // is still stored and only the answer is dropped. The user id is captured by value for the
    // same reason.
    std::weak_ptr<SignatureComposePresenter> weak = weak_from_this();
    std::weak_ptr<gem::Context> weakDb = db;
    db->executeWrite(
        [weakDb, copies, body, userId = account_->userID()](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                             bool& rollback, gem::TransactionCompletion&) {
            // The null test comes first, so the helper gets a live context. A database already
            // released, or a single failed statement, sets `rollback`; if deleting the second old
            // attachment fails, the updated body and the first deletion are undone too.
            auto db = weakDb.lock();
            // The row and its attachments are one change: a half-written
            // signature would lose its images or keep stale ones.
            rollback = !db || !writeLocalSignature(db, connection, userId, body, copies);
        },
        [weak](const gem::TransactionResult&) {
            // Saved or not, the editor is answered once with what the
            // database now holds: loading again reloads the list, takes the
            // local signature and its images and tells the screen.
            postToMain([weak] {
                if (auto self = weak.lock()) self->LoadSignature();
            });
        });
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<SignatureComposeUI> SignatureComposeUI::CreateInstance(const std::shared_ptr<wan::Account>& account) {
    if (!account) return nullptr;
    return std::make_shared<wan::SignatureComposePresenter>(account);
}

}  // namespace zorvel_gen
