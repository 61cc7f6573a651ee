/*
 * Puts the signature editor over an account's signature list and reads that list again when the
 * live table no longer matches it. A signal from the live model leads to liveListChanged, which
 * compares the two and starts a local reload; its callback, showReadList, refreshes the editor and
 * chooses the shown signature again. The flags reading_ and again_ keep one reload running at a
 * time without losing changes that arrive meanwhile. makeSignaturePane decides between this editor
 * and a plain label.
 */
#include "Biz/App/preferences_signature_pane.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "UI/Mail/Compose/signature_editor_store.h"
#include "UI/Mail/Compose/signature_editor_view.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/presenters/wan_signature_presenters.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "src/mail_common/signature/signature.h"
#include "src/mail_common/signature/signatures.h"

namespace biz {

namespace {

// What a row of the list stands for, to tell whether the table holds other
// signatures than the editor's list.
using RowFace = std::tuple<QString, QString, QString, bool, bool>;

RowFace faceOf(const WANSignature& signature) {
    return {signature.itemId(), signature.signatureTitle(), signature.body(), signature.isForNew(),
            signature.isForResponse()};
}

// Gives 0 when there is no core signature behind the wrapper; showReadList takes 0 as nothing to
// choose again.
int64_t rowIdOf(const WANSignature& signature) {
    const auto core = std::dynamic_pointer_cast<wan::Signature>(signature.toCore());
    return core ? core->rid() : 0;
}

// Holds the signature list as long as the editor that shows it, and follows
// the user's live signature list: when the table holds signatures the
// editor's list does not (sync or another writer added, changed or deleted
// one), the list is read again and shown, the shown signature kept chosen.
class SignatureEditorPane final : public QWidget {
public:
    SignatureEditorPane(const WANSignatures& signatures, std::shared_ptr<WANSignatureManager> manager,
                        const QString& email, QWidget* parent)
        : QWidget(parent),
          signatures_(signatures),
          collection_(std::make_unique<compose::CoreSignatureCollection>(signatures, this)),
          manager_(std::move(manager)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        editor_ = new compose::SignatureEditorView(*collection_, {email}, this);
        layout->addWidget(editor_);
        // Comes after editor_ is set, because a change in the live list can lead to showReadList,
        // which uses the editor.
        followLiveList();
        editor_->start();
    }
    // Members are destroyed before QWidget deletes its children, so without this delete the editor
    // would still hold a reference to a collection_ already gone.
    ~SignatureEditorPane() override {
        // The editor goes before the list it shows.
        delete editor_;
    }

    void syncChanges(std::function<void()> done) { editor_->controller().syncChanges(std::move(done)); }

private:
    // Without a manager or a proxy the pane still edits but follows nothing. live_ then stays
    // null, and listDiffersFromTable is not reached, since its caller runs first from the
    // connections made here.
    void followLiveList() {
        const auto proxy = manager_ ? manager_->signatureListProxyModel() : nullptr;
        if (!proxy) return;
        live_ = new bridge::ACDItemModel(bridge::ACDItemModel::Layout::Flat, this);
        live_->setSourceModel(proxy);
        const auto changed = [this] { liveListChanged(); };
        connect(live_, &QAbstractItemModel::rowsInserted, this, changed);
        connect(live_, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(live_, &QAbstractItemModel::dataChanged, this, changed);
        connect(live_, &QAbstractItemModel::modelReset, this, changed);
        connect(live_, &QAbstractItemModel::layoutChanged, this, changed);
    }

    bool listDiffersFromTable() {
        std::vector<RowFace> table;
        for (int row = 0; row < live_->rowCount(); ++row) {
            const auto object = live_->objectAt(live_->index(row, 0)).objectValue();
            table.push_back(faceOf(WANSignature(std::dynamic_pointer_cast<zorvel_gen::Signature>(object))));
        }
        std::vector<RowFace> shown;
        for (qint32 row = 0; row < signatures_.count(); ++row) shown.push_back(faceOf(signatures_.item(row)));
        // Sorting both sides makes row order irrelevant while duplicates still count: A, B equals
        // B, A, but A, A differs from A.
        std::sort(table.begin(), table.end());
        std::sort(shown.begin(), shown.end());
        return table != shown;
    }

    void liveListChanged() {
        // A change during a reading is looked at again once it has ended.
        if (reading_) {
            // However many changes arrive during one reading, they fold into this one flag and
            // cost one further comparison.
            again_ = true;
            return;
        }
        // Signals that leave both sides equal stop here, so they neither reload the list nor
        // disturb the editor.
        if (!listDiffersFromTable()) return;
        const auto core = std::dynamic_pointer_cast<wan::Signatures>(signatures_.toCore());
        if (!core) return;
        // Set after the checks above, because only showReadList clears it and an early return
        // would leave it stuck. Set before the call, so that a callback run at once also finds it
        // set and clears it.
        reading_ = true;
        // The reading may end after the pane is gone; the callback then does nothing.
        QPointer<SignatureEditorPane> self = this;
        core->reloadSignaturesForLocal([self] {
            if (self) self->showReadList();
        });
    }

    void showReadList() {
        reading_ = false;
        // The shown signature's row id is taken before reloadList, and found again by id because
        // its position can shift: a signature at row 2 sits at row 1 once the one at row 0 is
        // deleted. If it was itself deleted, no row matches and none is chosen here.
        int64_t shownRow = 0;
        if (const auto* current = dynamic_cast<const compose::CoreSignatureItem*>(editor_->controller().current().get())) {
            shownRow = rowIdOf(current->signature());
        }
        editor_->setCreateTitle(compose::SignatureEditorController::createTitle(collection_->count()));
        editor_->reloadList();
        // The list holds new objects: choosing the shown signature's again
        // keeps it chosen and edits the object the list now holds.
        if (shownRow != 0) {
            for (qint32 row = 0; row < signatures_.count(); ++row) {
                if (rowIdOf(signatures_.item(row)) == shownRow) {
                    editor_->selectRow(row);
                    break;
                }
            }
        }
        // reading_ was cleared at the top, so this call really compares again instead of just
        // setting again_; it starts another reading only if the lists still differ.
        if (std::exchange(again_, false)) liveListChanged();
    }

    WANSignatures signatures_;
    std::unique_ptr<compose::CoreSignatureCollection> collection_;
    compose::SignatureEditorView* editor_ = nullptr;
    const std::shared_ptr<WANSignatureManager> manager_;
    bridge::ACDItemModel* live_ = nullptr;
    bool reading_ = false;
    bool again_ = false;
};

}  // namespace

// A missing platform, root or signature list each end in the label with an empty syncChanges,
// which the caller must test before calling.
SignaturePane makeSignaturePane(const QString& email, QWidget* parent) {
    auto platform = WANPlatform::GetPlatform();
    WANMailRoot root = platform ? platform->GetRootByEmail(email) : WANMailRoot();
    std::shared_ptr<WANSignatures> signatures = root.isNull() ? nullptr : root.allSignatures();
    if (!signatures) {
        auto* pane = new QLabel(QStringLiteral("Signatures are not available without a signed-in account."), parent);
        pane->setAlignment(Qt::AlignCenter);
        return {pane, {}};
    }
    const auto sdk = WANOpenSDK::GetSDK();
    const WANUser user = sdk ? sdk->GetUserFromEmail(email) : WANUser();
    auto manager = user.isNull() ? nullptr : WANSignatureManager::CreateInstance(user);
    auto* pane = new SignatureEditorPane(*signatures, std::move(manager), email, parent);
    // The returned function can outlive the pane. Once the pane is gone there is nothing to save,
    // but done still runs, so a caller waiting for it can go on.
    QPointer<SignatureEditorPane> held = pane;
    return {pane, [held](std::function<void()> done) {
                if (held) {
                    held->syncChanges(std::move(done));
                } else if (done) {
                    done();
                }
            }};
}

}  // namespace biz
