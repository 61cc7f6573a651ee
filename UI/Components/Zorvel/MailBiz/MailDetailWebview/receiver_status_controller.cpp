/*
 * Refreshes a mail's recipient rows, shows the readers as a list and keeps the count and wanted
 * height in step with it. The first refresh, answered or failed, builds the list and starts the
 * polling; later polls only refresh and leave it to the model's signals to update the header.
 * Waits on the clock are not withdrawn but outdated: a generation number taken at scheduling must
 * still be current when the wait ends.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_controller.h"

#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm {

namespace {

// Fills each empty member by itself, so a caller may replace just one. The module and account are
// looked up at each call, and a null list without them counts as no readers.
ReceiverStatusCore withDefaults(ReceiverStatusCore core) {
    if (!core.refresh) core.refresh = SentMailReadProgressMonitor::refreshThroughMailModule;
    if (!core.receivers) {
        core.receivers = [](const WANMail& mail, qint32 status) -> std::unique_ptr<QAbstractItemModel> {
            const auto module = WANMailModule::GetInstance();
            const auto account = sdkContext().firstAccount();
            if (!module || !account) return nullptr;
            return module->mailReceiverSQLModel(*account, mail, status);
        };
    }
    return core;
}

}  // namespace

ReceiverStatusController::ReceiverStatusController(WANMail mail, ReceiverStatusView& view, ReceiverStatusCore core,
                                                   QObject* parent)
    : QObject(parent), mail_(std::move(mail)), view_(view), core_(withDefaults(std::move(core))) {}

ReceiverStatusController::~ReceiverStatusController() = default;

void ReceiverStatusController::viewDidLoad() {
    if (!mail_.isNull()) fetch();
}

void ReceiverStatusController::fetch() {
    view_.showLoading(true);
    // Both outcomes show the list, since rows may already be there. After a failure the progress
    // stays at -1, so polling goes on.
    core_.refresh(
        mail_, this,
        [this](double progress) {
            readProgress_ = progress;
            view_.showLoading(false);
            setupList();
            beginUpdateList();
        },
        [this] {
            view_.showLoading(false);
            setupList();
            beginUpdateList();
        });
}

void ReceiverStatusController::setupList() {
    readers_ = core_.receivers(mail_, Read);
    if (QAbstractItemModel* model = readers_.get()) {
        // The count follows every change of the list.
        const auto changed = [this] { updateHeader(); };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    // The view gets a bare pointer; `readers_` keeps the ownership.
    view_.showReaders(readers_.get());
    updateHeader();
}

void ReceiverStatusController::updateHeader() {
    const quint64 count = readers_ ? quint64(std::max(0, readers_->rowCount())) : 0;
    const QString title = localized(QStringLiteral("mail.receiverlist.title_format")).arg(count);
    // Only the newest title lands, in a later turn.
    const quint64 generation = ++titleGeneration_;
    uiClock().schedule(0, this, [this, generation, title] {
        if (generation == titleGeneration_) view_.setTitle(title);
    });
    // Only a changed count of 4 or more is reported. With a header of 40, 4 readers want 40 + 128
    // + 2 = 170, and 10 readers are capped at 8 rows: 40 + 256 + 2 = 298.
    if (count >= 4 && count != readCount_ && requiredHeightChangedCallback) {
        const quint64 rows = std::min<quint64>(count, kMaxVisibleRows);
        requiredHeightChangedCallback(view_.headerHeight() + double(rows * kRowHeight) + 2);
    }
    readCount_ = count;
}

void ReceiverStatusController::beginUpdateList() {
    // The next wait starts only once a refresh has answered, so polls do not overlap. The progress
    // is tested when the wait ends, and full progress ends the chain by scheduling nothing more.
    uiClock().schedule(kPollIntervalMs, this, [this] {
        if (std::fabs(readProgress_ - 1.0) < 0.0001) return;
        core_.refresh(
            mail_, this,
            [this](double progress) {
                readProgress_ = progress;
                beginUpdateList();
            },
            [this] { beginUpdateList(); });
    });
}

void ReceiverStatusController::tryToClosePopOver() {
    qInfo("tryToClosePopOver");
    const quint64 generation = ++closeGeneration_;
    closePending_ = true;
    // A leave at 0 ms and another at 300 ms close at 700 ms: the first wait ends at 400 with an
    // old generation and does nothing.
    uiClock().schedule(kCloseDelayMs, this, [this, generation] {
        if (generation == closeGeneration_ && closePending_) closePopOver();
    });
}

void ReceiverStatusController::cancelCloseTimer() {
    qInfo("cancelCloseTimer");
    ++closeGeneration_;
    closePending_ = false;
}

void ReceiverStatusController::closePopOver() {
    closePending_ = false;
    // Outdates a close still waiting, so it cannot close a second time.
    ++closeGeneration_;
    // The callback may let go of this controller: its presenter drops it.
    const QPointer<ReceiverStatusController> self(this);
    if (willCloseCallback) willCloseCallback();
    if (self) view_.closePresentation();
}

}  // namespace kvm
