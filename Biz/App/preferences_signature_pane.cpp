#include "Biz/App/preferences_signature_pane.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "UI/Mail/Compose/signature_editor_store.h"
#include "UI/Mail/Compose/signature_editor_view.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/mail_common/wan_signatures.h"

namespace biz {

namespace {

// Holds the signature list as long as the editor that shows it.
class SignatureEditorPane final : public QWidget {
public:
    SignatureEditorPane(const WANSignatures& signatures, const QString& email, QWidget* parent)
        : QWidget(parent), collection_(std::make_unique<compose::CoreSignatureCollection>(signatures, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        editor_ = new compose::SignatureEditorView(*collection_, {email}, this);
        layout->addWidget(editor_);
        editor_->start();
    }
    ~SignatureEditorPane() override {
        // The editor goes before the list it shows.
        delete editor_;
    }

    void syncChanges(std::function<void()> done) { editor_->controller().syncChanges(std::move(done)); }

private:
    std::unique_ptr<compose::CoreSignatureCollection> collection_;
    compose::SignatureEditorView* editor_ = nullptr;
};

}  // namespace

SignaturePane makeSignaturePane(const QString& email, QWidget* parent) {
    auto platform = WANPlatform::GetPlatform();
    WANMailRoot root = platform ? platform->GetRootByEmail(email) : WANMailRoot();
    std::shared_ptr<WANSignatures> signatures = root.isNull() ? nullptr : root.allSignatures();
    if (!signatures) {
        auto* pane = new QLabel(QStringLiteral("Signatures are not available without a signed-in account."), parent);
        pane->setAlignment(Qt::AlignCenter);
        return {pane, {}};
    }
    auto* pane = new SignatureEditorPane(*signatures, email, parent);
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
