/*
 * Keeps the rows of an attachment strip and carries out what the user does with them. The refresh
 * methods build the models, on a pool thread when rows must be read first, and meet in
 * `refreshAttachments`, which swaps the list, moves the owner's reports to the new rows and
 * redraws. Clicks and keys change a selection held as row numbers; the menu actions turn it back
 * into models just before acting. Opening, previewing and saving a file that is not on disk go
 * through `download`, with the rest of the work as its completion. Progress and running downloads
 * are keyed by local URL, so they do not depend on row order.
 */
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <utility>

#include "UI/Components/Common/wan_file_open_util.h"
#include "UI/Components/Zorvel/Attachment/attachment_opener.h"
#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/foundation/deliver.h"
#include "driver/cache/safe_path_component.h"

namespace kvm::attachment {

namespace {

// The one folder type for which `passesSpamCheck` asks the user before going on.
constexpr qint64 kSpamFolderType = 6;

// A name from outside reduced to one safe file name.
QString safeName(const QString& name) {
    return QString::fromStdString(wan::SafePathComponent(name.toStdString()));
}

}  // namespace

// Tries the plain name first, then counts up from 1 until a path is free. It creates nothing, so a
// caller copies to the returned path right away.
QString uniqueTargetPath(const QString& folder, const QString& name) {
    QString target = folder + u'/' + name;
    const QFileInfo info(name);
    // "archive.tar.gz" numbers as "archive.tar-1.gz": the last extension
    // is the one kept.
    const QString extension = info.suffix();
    // The extra 1 drops the dot: "archive.tar.gz" has 14 characters, less 2 for "gz" and 1 for the
    // dot leaves the 11 of "archive.tar". A name like ".env" has the suffix "env" and an empty
    // stem, so it numbers as "-1.env".
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    // `exists` follows links and is false for a link whose target is gone, so links are tested
    // separately; otherwise a dangling link's path would count as free.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        QString candidate = QStringLiteral("%1-%2").arg(stem).arg(n);
        if (!extension.isEmpty()) candidate += u'.' + extension;
        target = folder + u'/' + candidate;
    }
    return target;
}

// The view is not owned and is used without a null check, so it must be given and stay alive while
// the controller works. The services are shared because pool tasks hold them too.
AttachmentListController::AttachmentListController(AttachmentListView* view,
                                                   std::shared_ptr<AttachmentListServices> services)
    : view_(view), services_(std::move(services)) {}

AttachmentListController::~AttachmentListController() = default;

// The signal goes out only on a real change, so setting the current style again causes no new
// layout.
void AttachmentListController::setAttachmentStyle(qint64 style) {
    if (style == style_ || (style != 0 && style != 1)) return;
    style_ = style;
    emit styleChanged();
}

// ---- filling

void AttachmentListController::refreshAttachments(QList<WANAttachmentViewModelPtr> attachments) {
    // The old list is kept for this call because the reports are keyed by old row numbers, and
    // only the old list can say which model each one meant.
    const QList<WANAttachmentViewModelPtr> before = std::exchange(attachments_, std::move(attachments));
    // An owner's report stays with its attachment wherever the attachment
    // now lies (a failed upload keeps its failure and retry while other
    // files come and go); one no longer shown goes with it.
    QHash<int, double> progress;
    for (auto it = reportedProgress_.cbegin(); it != reportedProgress_.cend(); ++it) {
        // With a report on row 2 of A, B, C and a new list A, C, the model C is found at row 1 and
        // the report moves there. An old row out of range gives a null model, for which `rowOf`
        // returns -1, and the report is dropped.
        const int row = rowOf(before.value(it.key()));
        if (row >= 0) progress.insert(row, it.value());
    }
    QHash<int, WANError> errors;
    for (auto it = errors_.cbegin(); it != errors_.cend(); ++it) {
        const int row = rowOf(before.value(it.key()));
        if (row >= 0) errors.insert(row, it.value());
    }
    // Both maps are replaced before the view reloads, since it reads progress and errors by the
    // new row numbers while drawing.
    reportedProgress_ = std::move(progress);
    errors_ = std::move(errors);
    view_->reloadAll();
    if (!editable) startAutomaticDownloads();
}

void AttachmentListController::startAutomaticDownloads() {
    // The image browser's types: these are fetched as soon as they show.
    const QSet<QString>& imageTypes = KVMImageAttachmentBrowser::imageTypes();
    // Files already on disk and big attachments are skipped, so repeated refreshes do not fetch a
    // finished file again. `download` itself ignores one still running.
    for (int row = 0; row < attachments_.size(); ++row) {
        const auto& model = attachments_[row];
        if (!model || model->isBigAttachment() || model->isLocalExist()) continue;
        if (autoDownload || imageTypes.contains(model->extension().toLower())) download(model, nullptr);
    }
}

QList<WANAttachment> AttachmentListServices::queryEventAttachments(const WANAccount& account,
                                                                  const WANCalendarEvent& event) {
    // Without the module, an account or an event the answer is an empty list, which the caller
    // shows as an event with no attachments.
    const auto files = WANFileModule::GetInstance();
    if (!files || account.isNull() || event.isNull()) return {};
    // Parent type 1: a calendar event; attachment type 1: ordinary ones.
    return files->queryAttachments(account, static_cast<qint64>(event.rid()), 1, 1);
}

void AttachmentListController::refreshAttachmentsFromCalendar(const WANCalendarEvent& event) {
    // At most one of the two keys is set by these loaders. Clearing the mail key makes a mail
    // answer still on its way fail its check and be dropped.
    keyObject_.reset();
    keyEvent_ = event;
    const bridge::Receiver receiver(this);
    // The task works on copies of the event, the account and the services pointer, so the pool
    // thread reads no member of the controller. `this` is used only inside the delivered closure.
    QThreadPool::globalInstance()->start([this, receiver, event, services = services_, account = account] {
        const WANCalendar calendar = bridge::calendar::calendar(event);
        auto models = WANCalendarAttachmentViewModel::modelsOf(services->queryEventAttachments(account, event),
                                                               calendar, event, account);
        bridge::deliver(receiver, [this, event, models = std::move(models)]() mutable {
            // A later mail or event took the list meanwhile: this answer is stale.
            if (!keyEvent_ || !(*keyEvent_ == event)) return;
            refreshAttachments(std::move(models));
        });
    });
}

void AttachmentListController::refreshAttachmentsFromMail(const WANMail& mail) {
    keyEvent_.reset();
    keyObject_ = mail;
    // Nothing needs reading, so the list empties at once. The key is already this mail, so a late
    // answer for an earlier one cannot fill the list again.
    if (!mail.hasAttachment()) {
        refreshAttachments({});
        return;
    }
    const bridge::Receiver receiver(this);
    QThreadPool::globalInstance()->start([this, receiver, mail, services = services_, account = account] {
        QList<WANAttachmentViewModelPtr> models;
        for (const WANAttachment& row : services->queryAttachments(account, mail)) {
            models << std::make_shared<WANMailAttachmentViewModel>(row, mail, account);
        }
        bridge::deliver(receiver, [this, mail, models = std::move(models)]() mutable {
            // A later mail took the list meanwhile: this answer is stale.
            if (!keyObject_ || !(*keyObject_ == mail)) return;
            refreshAttachments(std::move(models));
        });
    });
}

// Takes rows the caller already has, so nothing is read and the list changes before the call
// returns. Ordinary attachments come first: with two of them, the first big one is row 2.
void AttachmentListController::refreshAttachmentsFromMail(const WANMail& mail, const QList<WANAttachment>& rows,
                                                          const QList<WANBigAttachment>& bigRows) {
    QList<WANAttachmentViewModelPtr> models;
    for (const WANAttachment& row : rows) models << std::make_shared<WANMailAttachmentViewModel>(row, mail, account);
    for (const WANBigAttachment& row : bigRows) {
        models << std::make_shared<WANMailAttachmentViewModel>(row, mail, account);
    }
    refreshAttachments(std::move(models));
}

int AttachmentListController::rowOf(const WANAttachmentViewModelPtr& model) const {
    if (!model) return -1;
    // The row showing this very object first: the same file attached twice
    // is two rows with one address.
    const qsizetype same = attachments_.indexOf(model);
    if (same >= 0) return static_cast<int>(same);
    // A refresh can build new model objects for the same files, so a report made with an old
    // object still finds its row by local URL and id together.
    for (int row = 0; row < attachments_.size(); ++row) {
        const auto& shown = attachments_[row];
        if (shown && shown->localUrl() == model->localUrl() && shown->modelId() == model->modelId()) return row;
    }
    return -1;
}

// The value is a fraction from 0 to 1 and is shown unchanged in place of the controller's own
// figure. It is stored by row, which is why `refreshAttachments` has to move it.
void AttachmentListController::updateAttachmentProgress(const WANAttachmentViewModelPtr& model, double progress) {
    const int row = rowOf(model);
    if (row < 0) return;
    reportedProgress_[row] = progress;
    reloadRow(row);
}

void AttachmentListController::updateAttachmentError(const WANAttachmentViewModelPtr& model, const WANError& error) {
    const int row = rowOf(model);
    if (row < 0) return;
    errors_[row] = error;
    reloadRow(row);
}

void AttachmentListController::prepareForReuse() { progressMap_.clear(); }

// ---- what rows show

WANAttachmentViewModelPtr AttachmentListController::at(int row) const {
    return row >= 0 && row < attachments_.size() ? attachments_[row] : nullptr;
}

// The map holds percent and the result is a fraction, so 40 becomes 0.4. With no entry, a big
// attachment counts as fully uploaded once it has an ID, and anything else as not started.
double AttachmentListController::uploadProgress(const WANAttachmentViewModelPtr& model) const {
    const auto found = progressMap_.constFind(model->localUrl());
    if (found != progressMap_.cend()) return *found / 100.0;
    if (model->isBigAttachment() && !model->bigDataModel().isNull()) {
        return model->bigDataModel().bigAttachmentID().isEmpty() ? 0.0 : 1.0;
    }
    return 0.0;
}

double AttachmentListController::downloadProgress(const WANAttachmentViewModelPtr& model) const {
    return static_cast<float>(progressMap_.value(model->localUrl(), 0.0)) / 100.0;
}

// The lookup tells a reported 0 from no report at all, so an owner that resets a row to 0 is not
// overruled by the controller's own figure.
double AttachmentListController::shownProgress(int row) const {
    const auto model = at(row);
    if (!model) return 0.0;
    const auto reported = reportedProgress_.constFind(row);
    if (reported != reportedProgress_.cend()) return *reported;
    return editable ? uploadProgress(model) : downloadProgress(model);
}

// Asked by URL, so two rows showing the same file both count as downloading.
bool AttachmentListController::isDownloading(int row) const {
    const auto model = at(row);
    return model && downloading_.contains(model->localUrl());
}

// A set has no fixed order. Sorting makes open and save run from top to bottom, and makes the
// first row `onRetry` takes the lowest one.
QList<int> AttachmentListController::selectedRows() const {
    QList<int> rows(selected_.begin(), selected_.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> AttachmentListController::rowsNamingAttachments(const QList<int>& rows) const {
    // The selection outlives a refresh; rows past the current array name
    // nothing.
    QList<int> out;
    // With three attachments and the selection 1 and 4, only 1 is left. Rows holding a null model
    // are dropped too, so callers may index `attachments_` and use the model without a check.
    for (int row : rows) {
        if (at(row)) out << row;
    }
    return out;
}

// Compares the objects themselves, unlike `rowOf`: a model replaced in a refresh is no longer
// shown, even when its successor has the same URL.
bool AttachmentListController::shows(const WANAttachmentViewModelPtr& model) const {
    return attachments_.contains(model);
}

void AttachmentListController::reloadRow(int row) {
    // Accepts the -1 of `rowOf`, so callers can pass its result straight on.
    if (row >= 0) view_->reloadRow(row);
}

// ---- events

void AttachmentListController::mousePress(int row, bool leftButton, ClickModifiers modifiers, int clickCount) {
    // A row past the end counts as a press on empty space.
    if (row >= count()) row = -1;
    if (!leftButton) {
        deselectAll();
        focused_ = -1;
        return;
    }
    const auto toggle = [this](int r) {
        if (r < 0) return;
        // `remove` returns true when the row was selected, so one call both tests and deselects.
        if (!selected_.remove(r)) selected_.insert(r);
    };
    // In a read-only list Ctrl is ignored, and the press is handled as a Shift or plain click.
    if (modifiers.toggle && editable) {
        // Adding to the selection: the focused row stays in it.
        select(focused_);
        focused_ = -1;
        toggle(row);
    } else if (modifiers.shift) {
        toggle(row);
        focused_ = row;
    } else if (row < 0) {
        deselectAll();
        focused_ = -1;
    } else {
        // The selection is set before `onOpen`, which acts on the selection and not on a row
        // passed to it. The count must be exactly 2, so a third quick click does not open the file
        // again.
        selected_.clear();
        selected_.insert(row);
        focused_ = row;
        view_->reloadAll();
        if (clickCount == 2) onOpen();
        return;
    }
    view_->reloadAll();
}

void AttachmentListController::selectAllKey() {
    // Clearing first drops row numbers left from a longer list, which `selectAll` would leave in
    // the set.
    deselectAll();
    selectAll();
}

void AttachmentListController::deleteKey() {
    if (!editable) return;
    if (!selected_.isEmpty()) {
        // The models are gathered before the selection is cleared, and the delegate is told last,
        // so it finds the selection already empty if it changes the list in the call.
        QList<WANAttachmentViewModelPtr> removed;
        for (int row : rowsNamingAttachments(selectedRows())) removed << attachments_[row];
        selected_.clear();
        view_->reloadAll();
        if (delegate) delegate->removeAttachments(removed);
    } else if (focused_ >= 0) {
        onRemove();
        focused_ = -1;
    }
}

void AttachmentListController::spaceKey() {
    if (focused_ < 0) return;
    // The same key closes an open preview, before looking at the focused row's attachment.
    if (view_->previewVisible()) {
        view_->closePreview();
        return;
    }
    const auto model = at(focused_);
    if (!model || model->isBigAttachment()) return;
    // The closure may run after a long download, when the controller may be gone, so it holds a
    // weak pointer and checks it first.
    const QPointer<AttachmentListController> self(this);
    auto show = [self, model] {
        if (!self || !model->isLocalExist()) return;
        // The preview steps through the attachments that are on disk (big
        // attachments are the service's links, never previewed), from the
        // focused one.
        QList<WANAttachmentViewModelPtr> previewed;
        int64_t selectIndex = 0;
        for (const auto& shown : self->attachments_) {
            if (!shown || shown->isBigAttachment()) continue;
            // The index counts positions in the filtered list, not rows: with a big attachment in
            // row 0 and files in rows 1 and 2, focus on row 2 gives index 1.
            if (shown == model) selectIndex = previewed.size();
            previewed << shown;
        }
        KVMImageAttachmentBrowser& browser = self->browser_;
        browser.setImageSourceFrom(previewed, selectIndex);
        QList<WANAttachmentViewModelPtr> onDisk;
        // The browser makes its own item list, and each item carries its index in `previewed`.
        // Mapping the items back gives the view a list in the browser's order, which the current
        // item index refers to.
        for (const KVMImagePreviewItem& item : browser.items) onDisk << previewed[item.originIndexAsModel];
        self->view_->showPreview(onDisk, static_cast<int>(browser.currentPanelItemIndex));
    };
    if (model->isLocalExist()) {
        show();
    } else {
        download(model, show);
    }
}

// ---- menu actions

void AttachmentListController::onSelect(int row) {
    if (!at(row)) return;
    selected_.insert(row);
    view_->reloadAll();
}

void AttachmentListController::deselectAll() {
    if (selected_.isEmpty()) return;
    selected_.clear();
    view_->reloadAll();
}

void AttachmentListController::selectAll() {
    for (int row = 0; row < count(); ++row) selected_.insert(row);
    view_->reloadAll();
}

// Asks at most once per action, however many rows are selected. An empty list passes without a
// question.
bool AttachmentListController::passesSpamCheck() {
    // The first attachment stands for the mail every row belongs to.
    const auto first = at(0);
    if (!first) return true;
    if (services_->folderTypeOfMail(first->hostItemId()) != kSpamFolderType) return true;
    return view_->askDangerousAttachment();
}

void AttachmentListController::openOnDisk(const WANAttachmentViewModelPtr& model) {
    const QString path = model->fullPath();
    if (!WANFileOpenUtil::isExecutableFile(path)) {
        attachmentOpener().openFile(path);
        return;
    }
    // Opening a launcher, script or program with the desktop's default
    // application would run what the sender wrote: it is saved instead.
    const QString target = uniqueTargetPath(services_->downloadsFolder(), safeName(QFileInfo(path).fileName()));
    QFile source(path);
    // The downloads folder may not exist yet, and the copy does not create it.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !source.copy(target)) {
        view_->showSaveError(source.errorString());
        return;
    }
    // Never executable, whatever the original's mode.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    view_->showSavedNotOpened(model->fileName(), target);
}

void AttachmentListController::onOpen() {
    if (!passesSpamCheck()) return;
    const QPointer<AttachmentListController> self(this);
    for (int row : rowsNamingAttachments(selectedRows())) {
        const auto model = attachments_[row];
        // The delegate is asked first, so an owner that handles an attachment itself gets it even
        // when the file is not on disk.
        if (delegate && delegate->canHandleAttachment(model)) {
            delegate->openAttachment(model);
        } else if (model->isLocalExist()) {
            openOnDisk(model);
        } else {
            download(model, [self, model] {
                if (self && model->isLocalExist()) self->openOnDisk(model);
            });
        }
    }
}

void AttachmentListController::onOpenWith(int row, const QString& applicationName) {
    if (!passesSpamCheck()) return;
    const auto model = at(row);
    if (!model) return;
    // The map is filled by `applicationsCanOpen`, so that has to run before a name can be found
    // here. An unknown name gives an empty entry.
    const QString entry = appPathMap_.value(applicationName);
    const QPointer<AttachmentListController> self(this);
    auto open = [self, model, entry] {
        if (!self || !model->isLocalExist()) return;
        // No such application: the default one, with its safeguards.
        if (entry.isEmpty()) {
            self->openOnDisk(model);
        } else {
            attachmentOpener().openFileWithApplication(model->fullPath(), entry);
        }
    };
    if (model->isLocalExist()) {
        open();
    } else {
        download(model, open);
    }
}

QStringList AttachmentListController::applicationsCanOpen(int row) {
    const auto model = at(row);
    if (!model) return {};
    QStringList names;
    for (const DesktopApplication& app : services_->applicationsFor(model->extension())) {
        names << app.name;
        // Entries stay from one call to the next, and a later application with the same display
        // name replaces the earlier path.
        appPathMap_.insert(app.name, app.entryPath);
    }
    return names;
}

void AttachmentListController::onSave() {
    if (!passesSpamCheck() || selected_.isEmpty()) return;
    // The rows are fixed when the chooser opens, so selection changes meanwhile do not alter what
    // is saved. They are checked against the list again when the folder arrives.
    const QList<int> rows = selectedRows();
    const QPointer<AttachmentListController> self(this);
    view_->chooseFolder([self, rows](const QString& folder) {
        if (!self || folder.isEmpty()) return;
        for (int row : self->rowsNamingAttachments(rows)) self->saveAttachment(self->attachments_[row], folder, row);
    });
}

void AttachmentListController::onSaveToDownload() {
    if (!passesSpamCheck() || selected_.isEmpty()) return;
    const QString folder = services_->downloadsFolder();
    // Has to come before the saves: `saveAttachment` takes a destination that is not an existing
    // folder for a file path.
    QDir().mkpath(folder);
    for (int row : rowsNamingAttachments(selectedRows())) saveAttachment(attachments_[row], folder, row);
}

// Only tells the owner. The rows stay until the owner refreshes the list.
void AttachmentListController::onRemove() {
    QList<WANAttachmentViewModelPtr> removed;
    for (int row : rowsNamingAttachments(selectedRows())) removed << attachments_[row];
    if (delegate) delegate->removeAttachments(removed);
}

void AttachmentListController::onRetry() {
    const QList<int> rows = rowsNamingAttachments(selectedRows());
    if (rows.isEmpty() || !delegate || !delegate->handlesRetry()) return;
    // The failure is over once retried (its chip hides the mark); a new
    // one the owner reports shows again.
    const int row = rows.first();
    // Cleared before the delegate is called, so a new failure reported during that call is kept
    // and not wiped.
    errors_.remove(row);
    reloadRow(row);
    delegate->retryUploadAttachment(attachments_[row]);
}

// Runs twice for a file not on disk: the first pass starts the download, and its completion calls
// this method again to do the copy.
void AttachmentListController::saveAttachment(const WANAttachmentViewModelPtr& model, const QString& destination,
                                              int row) {
    if (!model->isLocalExist()) {
        const QPointer<AttachmentListController> self(this);
        download(model, [self, model, destination, row] {
            if (!self) return;
            // One download per save: a file that still does not count as
            // complete is not fetched again and again.
            if (!model->isLocalExist()) {
                self->view_->showSaveError(QStringLiteral("%1: the download is incomplete").arg(model->fileName()));
                return;
            }
            self->saveAttachment(model, destination, row);
        });
        return;
    }
    const QString source = model->fullPath();
    QString folder, name;
    const QFileInfo target(destination);
    // For a folder the name comes from the stored file and is cleaned; for a file path the name in
    // the path is used as given. Either way an existing "a.pdf" is kept and the copy becomes
    // "a-1.pdf".
    if (target.isDir()) {
        folder = destination;
        name = safeName(QFileInfo(source).fileName());
    } else {
        folder = target.absolutePath();
        name = target.fileName();
    }
    const QString path = uniqueTargetPath(folder, name);
    QFile file(source);
    // `QFile::copy` never overwrites, so a file that appears at the path after the check makes the
    // save fail with a message and is not lost.
    if (!file.copy(path)) {
        qWarning().noquote() << "<Attachment> save error" << file.errorString();
        view_->showSaveError(file.errorString());
        return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qInfo().noquote() << "<Attachment> save" << model->fileName() << "to" << path << "successfully!!";
}

// Progress and completion reload the row that shows the model when they
// arrive, which a refresh may have moved.
void AttachmentListController::download(const WANAttachmentViewModelPtr& model, Completion completion) {
    const QString url = model->localUrl();
    // One download per file at a time; a second request is not queued.
    if (downloading_.contains(url)) return;
    downloading_.insert(url);
    // The callbacks hold a bare `this`, which relies on the service calling nothing once the
    // receiver, this controller, is gone.
    services_->download(
        *model, account, this,
        [this, model, url](qint64 done, qint64 total) {
            // An unknown total would mean dividing by zero. Otherwise 512 of 2048 bytes is stored
            // as 25 percent.
            if (!shows(model) || total <= 0) return;
            progressMap_[url] = static_cast<double>(done) * 100.0 / static_cast<double>(total);
            reloadRow(rowOf(model));
        },
        [this, model, url, completion = std::move(completion)] {
            if (shows(model)) {
                progressMap_[url] = 100.0;
                reloadRow(rowOf(model));
            }
            // The URL is freed before the completion runs, so a completion that asks for the same
            // file again is not turned away as a duplicate. The completion runs even when the row
            // is gone, so a save already begun still finishes.
            downloading_.remove(url);
            if (completion) completion();
        },
        [this, url] { downloading_.remove(url); });
}

}  // namespace kvm::attachment
