/*
 * Puts one reading pane in a top-level window and fills it by one of two routes. A stored mail or
 * conversation goes straight into the pane's controller, while an EML import drives the window
 * through setCoverShown, showFailure and showMail. Windows opened by key share one map for the
 * whole process, so asking again for a live key raises the existing window, and the window's
 * destroyed signal removes its entry. Keyed windows are filled before they are shown; an EML
 * window is titled and shown first, and then its import starts.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"

#include <QKeySequence>
#include <QPointer>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <map>

#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Mail/Session/session_mail_rules.h"

namespace kvm {

// The spinner is built with cover_ as its parent, so cover_ must stay declared before spinner_ in
// the class: members are initialised in declaration order, whatever order this list has.
DetachedReaderWindow::DetachedReaderWindow(ConversationDetailEnvironment tables, ReadingPaneEnvironment pane,
                                           ReadingPaneActionsEnvironment actions, QWidget* parent, int64_t viewMode)
    : QWidget(parent, Qt::Window),
      viewMode_(viewMode),
      pane_(new KVMMailTableViewController(this, std::move(tables), std::move(pane), std::move(actions),
                                           /*detached=*/true, viewMode)),
      cover_(new QWidget(this)),
      spinner_(new KVMSpinnerView(cover_)),
      failure_(new QLabel(this)) {
    setObjectName(QStringLiteral("detachedReaderWindow"));
    resize(820, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the pane is in the layout. The cover and the failure label float above it, so their
    // geometry has to be set by hand here and in resizeEvent.
    layout->addWidget(pane_);
    pane_->setShownInOwnWindow();

    view::setBackgroundColor(cover_, Qt::white);
    cover_->setObjectName(QStringLiteral("emlImportCover"));
    spinner_->setFixedSize(16, 16);
    auto* coverLayout = new QVBoxLayout(cover_);
    coverLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    cover_->hide();

    failure_->setObjectName(QStringLiteral("emlImportFailure"));
    // Plain text makes the label show a message literally; by default QLabel would render text
    // that looks like HTML as markup.
    failure_->setTextFormat(Qt::PlainText);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->hide();

    // Escape or Ctrl+W closes the window wherever its focus is.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

// Resetting in the body means the import, which was given this window as its view, goes while the
// window is still a complete DetachedReaderWindow. The pane is a child widget and is deleted
// later, in the QWidget destructor.
DetachedReaderWindow::~DetachedReaderWindow() {
    // The temporary mail goes before the pane that shows it.
    import_.reset();
}

// These windows are not entered in the key map, so opening the same EML twice gives two windows.
DetachedReaderWindow* DetachedReaderWindow::openEml(const MailEmlSource& source, MailEmlImportEnvironment import,
                                                    ConversationDetailEnvironment tables) {
    auto* window = new DetachedReaderWindow(std::move(tables));
    addDetachedWindow(window);
    // The title is set before the import so that takePaneTitle can keep it for a mail without
    // subject. For a file, the part after the last slash is used: "/tmp/a/note.eml" gives
    // "note.eml".
    window->setWindowTitle(source.isAttachment() ? source.attachmentName : source.filePath.section(u'/', -1));
    window->show();
    window->importEml(import.start ? std::move(import) : defaultMailEmlImportEnvironment(source));
    return window;
}

namespace {
// The windows opened by key, one per key; a window's entry goes with it.
// Each entry also keeps the window as the object it was made as: when its
// `destroyed` arrives the window is only a QObject any more, and may be
// compared with, never cast to, what it was.
struct KeptWindow {
    // Turns null by itself when the window is destroyed, which lets a lookup tell a dead entry
    // from a live one.
    QPointer<DetachedReaderWindow> window;
    const QObject* object = nullptr;
};

// The map is allocated once and never freed, so it still exists if a window is destroyed while the
// program's static objects are being torn down.
std::map<QString, KeptWindow>& openByKey() {
    static auto* const open = new std::map<QString, KeptWindow>;
    return *open;
}

// Erases the entry if its window is gone or is the object that was destroyed. If a newer window
// already took the key, its pointer is live and its object differs, so a late signal from the old
// window leaves it in place.
void forgetKey(const QString& key, const QObject* object) {
    auto& open = openByKey();
    const auto found = open.find(key);
    if (found != open.end() && (found->second.window.isNull() || found->second.object == object)) open.erase(found);
}

void showInFront(DetachedReaderWindow* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// The window kept under `key`, brought to the front; else a new one kept
// under it, which `fill` gives its content before it first shows.
template <typename Fill>
DetachedReaderWindow* openKept(const QString& key, ConversationDetailEnvironment tables, int64_t viewMode,
                               Fill&& fill) {
    // An entry whose pointer has turned null counts as absent and is overwritten below. On a hit
    // `fill` is not called, so the kept window goes on showing what it had, even if the caller
    // passes a newer mail.
    if (const auto found = openByKey().find(key); found != openByKey().end() && found->second.window) {
        DetachedReaderWindow* kept = found->second.window;
        showInFront(kept);
        return kept;
    }
    auto* window = new DetachedReaderWindow(std::move(tables), KVMMailTableViewController::defaultReadingPaneEnvironment(),
                                            {}, nullptr, viewMode);
    addDetachedWindow(window);
    // Converted while the window is still whole; forgetKey later compares this address with the
    // one the signal delivers.
    const QObject* object = window;
    openByKey()[key] = KeptWindow{window, object};
    // The key is captured by value because the caller's string may be long gone when the window
    // closes.
    QObject::connect(window, &QObject::destroyed, [key](QObject* gone) { forgetKey(key, gone); });
    window->setCoverShown(false);
    fill(*window);
    showInFront(window);
    return window;
}
}  // namespace

size_t DetachedReaderWindow::keptWindowCount() { return openByKey().size(); }

DetachedReaderWindow* DetachedReaderWindow::openSession(const QString& key, const WANSession& session,
                                                        ConversationDetailEnvironment tables) {
    // Capturing by reference is enough here, since openKept runs the filler before it returns and
    // does not keep it.
    return openKept(key, std::move(tables), 0, [&](DetachedReaderWindow& window) { window.showSession(session); });
}

DetachedReaderWindow* DetachedReaderWindow::openMail(const QString& key, const WANMail& mail,
                                                     ConversationDetailEnvironment tables, int64_t viewMode) {
    return openKept(key, std::move(tables), viewMode, [&](DetachedReaderWindow& window) { window.showMail(mail); });
}

void DetachedReaderWindow::openEmlAttachment(const QString& mailItemId, const QString& attachmentId,
                                             const QString& fileName) {
    MailEmlSource source;
    source.mailId = mailItemId;
    source.attachmentId = attachmentId;
    source.attachmentName = fileName;
    openEml(source);
}

// A window takes one import in its life: a second call returns and leaves the first one untouched,
// even if that has finished.
void DetachedReaderWindow::importEml(MailEmlImportEnvironment import) {
    if (import_) return;
    import_ = std::make_unique<MailEmlImport>(*this, std::move(import));
    import_->start();
}

// The cover is raised because the failure label was created after it and would otherwise be
// stacked above it. The spinner is animated only while the cover is shown.
void DetachedReaderWindow::setCoverShown(bool shown) {
    cover_->setGeometry(rect());
    cover_->setVisible(shown);
    if (shown) {
        cover_->raise();
        spinner_->startAnimation();
    } else {
        spinner_->stopAnimation();
    }
}

// Raises the message over the pane and the cover but does not hide the cover; that takes a call of
// setCoverShown(false).
void DetachedReaderWindow::showFailure(const QString& text) {
    failure_->setText(text);
    failure_->setGeometry(rect());
    failure_->show();
    failure_->raise();
}

void DetachedReaderWindow::showMail(const WANMail& mail) {
    failure_->hide();
    ReadingPaneController& controller = pane_->controller();
    // Clearing the session leaves the controller with either a mail or a session, not both;
    // showSession clears the mail in the same way.
    controller.setCurSession(std::nullopt);
    controller.setCurMail(mail);
    // A flagged mail offers to take its flag away.
    if (viewMode_ != 1) pane_->setActions(ReadingPaneController::standardActions(mailHasRedFlag(mail)), {});
    controller.updateWithMail(mail);
    // Comes after the update because the title is read back from the controller.
    takePaneTitle(mail.subject().isEmpty());
}

void DetachedReaderWindow::showSession(const WANSession& session) {
    failure_->hide();
    ReadingPaneController& controller = pane_->controller();
    controller.setCurMail(std::nullopt);
    controller.setCurSession(session);
    controller.setShouldShowSession(true);
    if (viewMode_ != 1) pane_->setActions(ReadingPaneController::standardActions(session.hasRedFlag()), {});
    controller.updateWithSession(session);
    takePaneTitle(session.subject().isEmpty());
}

// With no subject, a window already titled "note.eml" keeps that title, while one with no title
// yet takes the controller's.
void DetachedReaderWindow::takePaneTitle(bool noSubject) {
    // An imported mail without subject keeps its file's name.
    if (noSubject && !windowTitle().isEmpty()) return;
    setWindowTitle(pane_->controller().title());
}

void DetachedReaderWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cover_->setGeometry(rect());
    failure_->setGeometry(rect());
}

}  // namespace kvm
