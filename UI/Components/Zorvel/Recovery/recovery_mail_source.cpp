/*
 * Serves the recovery view's mails to the reader under addresses made up here, and fills empty
 * `RecoveryMails` members with defaults. `add` files a mail under a fresh address, `load` finds it
 * again by that address's key and gives it to the loader, and an unknown key goes to the wrapped
 * source. The default loader asks a view model for the body, then for the inline images, and
 * answers with both together.
 */
#include "UI/Components/Zorvel/Recovery/recovery_mail_source.h"

#include <QPointer>
#include <atomic>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "bridge/mail/wan_mail_module.h"

namespace zorvel {

namespace {

// Item ids no stored mail has: the service's ids never take this form.
QString nextItemId() {
    // Static, so numbering runs on across sources: the first id is "recovery-1", the next
    // "recovery-2", also when the view was closed and opened again. An old page's address
    // therefore never names a newer mail.
    static std::atomic<quint64> serial{0};
    return QStringLiteral("recovery-%1").arg(++serial);
}

// Holds a mail's view model while its answers are on their way: a child of
// the asking object, so the view model goes on the GUI thread, with the
// asker at the latest.
class ModelHolder final : public QObject {
public:
    ModelHolder(std::shared_ptr<kvm::MailDetailViewModel> model, QObject* parent)
        : QObject(parent), model(std::move(model)) {}
    std::shared_ptr<kvm::MailDetailViewModel> model;
};

void loadThroughDetailViewModel(const WANMail& mail, QObject* receiver, ReaderMailSource::Done done) {
    if (!receiver) return;
    // The pointer turns null when `receiver` is deleted, as that deletes its child holder. The
    // callbacks test it before they touch the view model.
    QPointer<ModelHolder> holder = new ModelHolder(kvm::MailDetailViewModel::viewModelWithMail(mail), receiver);
    holder->model->loadMailBody(holder, [holder, done](const QString&, const std::optional<QString>& body) {
        if (!holder) return;
        if (!body) {
            // Deleted later, not here: the callback is run by the view model the holder keeps
            // alive, which should not lose its owner in the middle of its own call.
            holder->deleteLater();
            done(std::nullopt);
            return;
        }
        // The body is copied into the inner callback, because the reference may not outlive the
        // outer one.
        holder->model->loadInlineAttachment(
            holder, [holder, body = *body, done](const QList<kvm::MailInlineImageSource>& sources) {
                ReaderMail loaded;
                loaded.bodyHtml = body;
                for (const auto& source : sources) {
                    // Images are keyed by the bare content id: "cid:logo" is stored as "logo". A
                    // source without the prefix is left out.
                    if (source.cid.startsWith(QLatin1String("cid:"))) {
                        loaded.inlineSources.insert(source.cid.mid(4), source.src);
                    }
                }
                if (holder) holder->deleteLater();
                done(loaded);
            });
    });
}

}  // namespace

RecoveryMails withDefaults(RecoveryMails mails) {
    // Only empty members are filled, so a caller can replace one function and keep the other
    // defaults. The modules are looked up at each call, not here; with no module the list is empty
    // and the mail null.
    if (!mails.firstAccount) mails.firstAccount = [] { return kvm::sdkContext().firstAccount(); };
    if (!mails.listSafeBox) {
        mails.listSafeBox = [](const WANAccount& account) {
            auto module = WANMailModule::GetInstance();
            return module ? module->listSafeBox(account) : QList<WANMail>();
        };
    }
    if (!mails.createMailWithBodyRid) {
        mails.createMailWithBodyRid = [](const WANAccount& account, qint32 bodyRid) -> WANMail {
            auto module = WANMailModule::GetInstance();
            if (!module) return WANMail();
            return module->createMailWithBodyRid(account, bodyRid);
        };
    }
    if (!mails.loadMail) mails.loadMail = loadThroughDetailViewModel;
    return mails;
}

RecoveryMailSource::RecoveryMailSource(std::shared_ptr<ReaderMailSource> others,
                                       std::function<void(const WANMail&, QObject*, Done)> loadMail)
    : others_(std::move(others)), loadMail_(std::move(loadMail)) {}

ReaderMailAddress RecoveryMailSource::add(const QString& account, const WANMail& mail) {
    // `add`, `forget` and `load` must all go through `key()`, or a registered mail would not be
    // found again.
    ReaderMailAddress address{account, nextItemId()};
    mails_.insert(address.key(), mail);
    return address;
}

void RecoveryMailSource::forget(const ReaderMailAddress& address) { mails_.remove(address.key()); }

void RecoveryMailSource::load(const ReaderMailAddress& mail, QObject* receiver, Done done) {
    const auto found = mails_.constFind(mail.key());
    if (found == mails_.constEnd()) {
        // A forgotten address ends up here as well, so a late request for it is answered by the
        // reader's source, or with nothing when there is none.
        if (others_) {
            others_->load(mail, receiver, std::move(done));
        } else {
            done(std::nullopt);
        }
        return;
    }
    if (!loadMail_) {
        done(std::nullopt);
        return;
    }
    loadMail_(*found, receiver, std::move(done));
}

}  // namespace zorvel
