// Stand-ins for the compose window's views, its presenter, the attachment
// list and the clock, recording what the controller asks of them.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "UI/Mail/Compose/compose_window_controller.h"
#include "driver/error/error.h"
#include "account.h"

namespace compose::test {

// A clock whose time moves only when told.
class FakeClock {
public:
    ComposeClock clock() {
        ComposeClock c;
        // A one-shot timer is stored with period 0, which is how advance() knows to drop it. The
        // due time is absolute: asked for 500 ms when nowMs_ is 200, it falls due at 700.
        c.after = [this](int ms, std::function<void()> work) { timers_.push_back({nowMs_ + ms, 0, std::move(work), ++ids_}); };
        c.every = [this](int ms, std::function<void()> work) -> std::function<void()> {
            // The id is what the returned cancel function searches for. An index or iterator would
            // go stale as other timers are added and erased. Cancelling twice is harmless, as the
            // second search finds nothing.
            const int id = ++ids_;
            timers_.push_back({nowMs_ + ms, ms, std::move(work), id});
            return [this, id] {
                timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                              timers_.end());
            };
        };
        // wallStart is read at call time, so a test may change it after the clock was handed out.
        // After advance(60000) the default start reads 09:42:07.
        c.now = [this] { return wallStart.addMSecs(nowMs_); };
        return c;
    }

    // Fires due timers in time order, one per pass, and looks at the list afresh each time, so
    // work started by a callback also runs if it falls within the same span. With a 50 ms
    // repeating timer due at 50, advance(120) fires it at 50 and 100 and leaves nowMs_ at 120 and
    // the next due time at 150.
    void advance(int64_t ms) {
        const int64_t end = nowMs_ + ms;
        for (;;) {
            // Among timers due at the same moment min_element picks the first in the list, so of
            // two added for the same time the older one runs first.
            auto next = std::min_element(timers_.begin(), timers_.end(),
                                         [](const Timer& a, const Timer& b) { return a.due < b.due; });
            // A timer due exactly at the end still fires, so even advance(0) runs work that was
            // asked for with a delay of 0.
            if (next == timers_.end() || next->due > end) break;
            // Time steps to the timer's own moment before its work runs, so a delay started inside
            // the callback counts from there and not from the end of the span.
            nowMs_ = next->due;
            // The copy is needed because the entry may be erased below, and because the callback
            // may add or cancel timers, which would invalidate `next`.
            Timer t = *next;
            if (t.period > 0)
                next->due += t.period;
            else
                timers_.erase(next);
            // Runs last, once the list is up to date. A repeating timer can therefore cancel
            // itself from its own work, and a one-shot can start a successor.
            t.work();
        }
        // Covers the rest of the span after the last timer, or the whole of it if none was due.
        nowMs_ = end;
    }
    // Counts one-shot and repeating timers alike, so a test can see whether something was
    // cancelled or is still waiting.
    size_t pending() const { return timers_.size(); }

    QDateTime wallStart = QDateTime(QDate(2026, 12, 20), QTime(9, 41, 7));

private:
    struct Timer {
        int64_t due;
        int64_t period;
        std::function<void()> work;
        int id;
    };
    std::vector<Timer> timers_;
    int64_t nowMs_ = 0;
    int ids_ = 0;
};

// A recipient with fixed address and name. The append mark is dropped: isAppend() stays false
// whatever setIsAppend() was given.
class FakeToken final : public zorvel_gen::AttendeeToken {
public:
    FakeToken(std::string email, std::string name) : email_(std::move(email)), name_(std::move(name)) {}
    // Without a name the address is shown, so the text is empty only when both are.
    std::string displayString() override { return name_.empty() ? email_ : name_; }
    std::string name() override { return name_; }
    std::string email() override { return email_; }
    // The only demand is an '@' somewhere: "a@" passes, "ann" does not.
    bool isValid() override { return email_.find('@') != std::string::npos; }
    bool isAppend() override { return false; }
    void setIsAppend(bool) override {}

private:
    std::string email_;
    std::string name_;
};

inline QStringList describe(const Tokens& tokens) {
    QStringList out;
    for (const auto& t : tokens) out.push_back(QString::fromStdString(t->email() + "|" + t->name()));
    return out;
}

// One attachment row. Restart and pause requests go to a log owned by the test through a raw
// pointer, so that log must outlive the row and may be null only if neither is called.
class FakeRow final : public zorvel_gen::AttachmentViewModel {
public:
    explicit FakeRow(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    int32_t modelId() override { return 0; }
    std::string localUrl() override { return url.empty() ? "file:///tmp/" + name_ : url; }
    std::string thumbnailUrl() override { return {}; }
    std::shared_ptr<wan::Attachment> dataModel() override { return nullptr; }
    // Independent of `big`: a test that wants a complete big attachment sets both the flag and the
    // record.
    std::shared_ptr<wan::BigAttachment> bigDataModel() override { return bigRow; }
    std::string hostItemId() override { return {}; }
    std::string contentId() override { return {}; }
    std::string fileName() override { return name_; }
    std::string extension() override { return {}; }
    std::string displaySize() override { return {}; }
    bool isLocalExist() override { return true; }
    bool isBigAttachment() override { return big; }
    bool isBigAttachmentCompleted() override { return false; }
    void restartBigAttachmentUpload() override { log_->push_back("restart " + name_); }
    bool big = false;
    std::shared_ptr<wan::BigAttachment> bigRow;  // a big attachment's record; null: none
    std::string url;  // the file's URL; empty: a made-up one under /tmp
    void pauseBigAttachmentUpload() override { log_->push_back("pause " + name_); }
    void download(DownloadSuccess, DownloadFailure, const std::shared_ptr<zorvel_gen::ProgressCallback>&) override {}

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Requests are written to `log` as short strings and have no effect on `rows`, which stays as the
// test filled it. What the list reports and what was asked of it are thus checked apart.
class FakeAttachments final : public zorvel_gen::AttachmentsUI {
public:
    void LoadAttachments(int64_t, int32_t, const std::string&, zorvel_gen::AttachmentType) override {}
    void AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override {
        // An asset "a.png" gives "add a.png", or "add a.png embedded" when it is marked as
        // embedded. One entry is written per asset, so an empty list leaves no trace.
        for (const auto& a : assets) log.push_back("add " + a->resourceName() + (a->isEmbedded() ? " embedded" : ""));
    }
    int64_t getAttachmentSize() override { return 0; }
    void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override {
        for (const auto& a : assets) log.push_back("big " + a->resourceName());
    }
    void AddInlineAttachment(const std::shared_ptr<wan::Attachment>&, const std::string& mailId) override {
        log.push_back("inline " + mailId);
    }
    void RemoveAttachments(const zorvel_gen::AttachmentViewModels& rows) override {
        // The log holds just the number of rows, also for an empty request ("remove 0"). The rows
        // themselves are gathered in `removed`, across calls, for tests that care which ones went.
        log.push_back("remove " + std::to_string(rows.size()));
        removed.insert(removed.end(), rows.begin(), rows.end());
    }
    void UpdateInlineAttachments(const std::vector<std::string>& ids) override {
        // The ids follow the word, separated by spaces: "cids a b". An empty list still logs
        // "cids", so a call without ids can be told from no call.
        std::string s = "cids";
        for (const auto& id : ids) s += " " + id;
        log.push_back(s);
    }
    std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() override { return {}; }
    std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() override { return {}; }
    void Discard() override {}
    // Kept so that a test can play the list's part and report changes, progress or errors back
    // through it.
    void AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>& ui) override { interface = ui; }
    bool hasChanged() override { return false; }
    int64_t totalByteSize() override { return 0; }
    std::vector<zorvel_gen::InlineImageSource> inlineResources() override { return sources; }
    zorvel_gen::AttachmentViewModels inlineAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachments() override { return rows; }
    zorvel_gen::AttachmentViewModels bigAttachments() override { return {}; }
    // Gives the same rows as attachments(), while bigAttachments() stays empty. A test puts big
    // rows into `rows` too if they should show up here.
    zorvel_gen::AttachmentViewModels attachmentsIncludeBigAttachment() override { return rows; }
    void SetAsCalendarMode(bool) override {}

    std::vector<std::string> log;
    std::shared_ptr<zorvel_gen::AttachmentsInterface> interface;
    std::vector<zorvel_gen::InlineImageSource> sources;
    zorvel_gen::AttachmentViewModels rows;
    zorvel_gen::AttachmentViewModels removed;
};

// The presenter: records calls; `Send` and `Save` answer as the test scripts.
// A body as the presenter hands it over; `loading`: its quote is still
// being fetched.
class FakeBody final : public zorvel_gen::MailBodyContent {
public:
    explicit FakeBody(std::string b, bool loading = false) : b_(std::move(b)), loading_(loading) {}
    std::string body() override { return b_; }
    std::string quotedBody() override { return {}; }
    std::string quotedBodyHeader() override { return {}; }
    std::string signature() override { return {}; }
    bool isDraft() override { return false; }
    bool isFullBody() override { return false; }
    bool isQuotedBodyLoading() override { return loading_; }

private:
    std::string b_;
    bool loading_;
};

// One address the presenter offers as the mail's sender.
class FakeSender final : public zorvel_gen::MailProposeSender {
public:
    explicit FakeSender(std::string email) : email_(std::move(email)) {}
    std::string email() override { return email_; }
    std::shared_ptr<zorvel_gen::User> belongTo() override { return nullptr; }
    int32_t type() override { return 0; }

private:
    std::string email_;
};

// The scripted presenter. Calls of interest land in `log` or in a counter, and the answers go back
// through `interface` inside the same call. The one exception is the server's half of Save(),
// which waits for the test.
class FakeComposer final : public zorvel_gen::MailComposer {
public:
    std::shared_ptr<wan::Account> account() override { return nullptr; }
    std::shared_ptr<wan::Mail> mail() override { return nullptr; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override { return list; }
    void AddInterface(const std::shared_ptr<zorvel_gen::MailComposerInterface>& ui) override {
        // Stored before the hook runs, so a callback that leads back into this presenter already
        // finds the interface in place. A null one is stored as well, and then the hook is
        // skipped.
        interface = ui;
        if (ui && onAddInterface) onAddInterface(*ui);
    }
    void AssignComposingMail(const std::shared_ptr<wan::Mail>&) override {}
    void SetSubject(const std::string& subject) override { log.push_back("subject " + subject); }
    void SetMailBody(const std::string& body, bool full, bool html) override {
        // The flags are added only when set: "body <p>hi</p> html" for an HTML body that is not
        // full.
        log.push_back("body " + body + (full ? " full" : "") + (html ? " html" : ""));
    }
    void SetMailDraft(const std::string& body, bool) override {
        // Drafts are counted rather than logged, so periodic saves do not clutter the entries a
        // test looks for.
        ++drafts;
        lastDraft = body;
        if (interface) {
            // Begin and success come back to back within the call. A test thus sees the state
            // after a finished automatic save, not the one in between.
            interface->onAutoSaveBegin();
            interface->onAutoSaveSuccess();
        }
    }
    void SetSendSeparately(bool) override {}
    void SetNeedReceipt(bool) override {}
    void SetIsUrgent(bool) override {}
    void SetTimingSend(const std::string&) override {}
    bool GetNeedReceipt() override { return false; }
    bool GetIsUrgent() override { return false; }
    std::string GetTimingSend() override { return {}; }
    void SelectSender(const std::shared_ptr<zorvel_gen::MailProposeSender>& sender) override {
        // A null sender is accepted and logged as "sender none".
        log.push_back("sender " + (sender ? sender->email() : std::string("none")));
    }
    void SetUseLocalSignature(bool) override {}
    void AddAttendeeTokensAsRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens,
                                       int32_t kind) override {
        log.push_back("add" + std::to_string(kind) + " " + describe(tokens).join(',').toStdString());
        // As the presenter: every address taken is marked and a change.
        for (const auto& token : tokens) {
            if (!token) continue;
            token->setIsAppend(true);
            changed = true;
        }
    }
    void RemoveAttendeeTokensFromRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>&,
                                            int32_t) override {}
    // As the presenter: a reset of a row that holds recipients is a change.
    void ResetAttendeeTokens(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens,
                             int32_t kind) override {
        // Logged in the same form as the additions, so clearing row 1 reads "reset1 " with the
        // space at the end.
        log.push_back("reset" + std::to_string(kind) + " " + describe(tokens).join(',').toStdString());
        if (!tokens.empty()) changed = true;
    }
    void SetAtRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens) override {
        log.push_back("at " + describe(tokens).join(',').toStdString());
    }
    std::vector<int32_t> AllPossibleMailSizeIfCompressEnabled() override { return {}; }
    bool HasChanged() override { return changed; }
    // Answers before it returns, so the caller must be ready for success or failure while still
    // inside its own call. A set `sendFailure` is not used up: further sends fail too until the
    // test clears it.
    void Send(float) override {
        ++sends;
        log.push_back("send");
        if (!interface) return;
        if (sendFailure)
            interface->onComposeFailure(sendFailure->first, sendFailure->second);
        else
            interface->onComposeComplete();
    }
    bool isSendable() override { return sendable; }
    bool canSaveDraftToServer() override { return canSave; }
    // Plays a save in two stages. The local one ends within the call: begin, localDone, then
    // complete. The server's answer waits in `pendingServer` until the test calls it with true or
    // false, which leaves room to close the window or edit in between.
    void Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
              const std::shared_ptr<zorvel_gen::ProgressCallback>&) override {
        // Counted and logged ahead of the scripted throw and failure, so a failed attempt shows up
        // as well.
        ++saves;
        log.push_back(std::string("save") + (closeAfterSave ? " close" : ""));
        if (saveThrows) throw std::runtime_error("the draft's database is gone");
        // A local failure is reported twice, first to the interface and then to the callback with
        // a real error object. Neither the begin notice nor `pendingServer` follows, so an older
        // pending answer stays as it was.
        if (saveFailure) {
            if (interface) interface->onComposeFailure(saveFailure->first, saveFailure->second);
            failure(std::make_shared<wan::Error>(int64_t{saveFailure->first}, saveFailure->second, false));
            return;
        }
        if (interface) interface->onSaveDraftBegin();
        localDone();
        if (interface) interface->onComposeComplete();
        // The interface is looked up when the answer arrives, not when the save began, so one
        // replaced or cleared meanwhile is respected. A later successful Save() overwrites an
        // answer that was not yet given.
        pendingServer = [this, serverDone, failure](bool ok) {
            if (interface) interface->onSaveDraftFinish(ok);
            if (ok)
                serverDone();
            else
                failure(nullptr);
        };
    }
    void Discard() override { log.push_back("discard"); }
    int64_t GetComposeId() override { return 1; }
    std::shared_ptr<zorvel_gen::Signature> CurrentSignature() override { return nullptr; }
    void SetAsCalendar(bool) override {}
    bool GetAsCalendar() override { return false; }
    void SetIsAllDay(bool) override {}
    void SetLocation(const std::string&) override {}
    void SetEventTime(int64_t, int64_t) override {}
    void SetAlarm(int64_t) override {}
    std::shared_ptr<wan::RecurrenceRule> GetEditableRecurrenceRule() override { return nullptr; }
    std::vector<std::shared_ptr<wan::Folder>> CandidateCalendarFolders() override { return {}; }
    void SetCalendarFolder(const std::shared_ptr<wan::Folder>&) override {}
    void FixSendError() override {}

    // Compares whole entries: has("save") does not match "save close".
    bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    std::vector<std::string> log;
    std::shared_ptr<FakeAttachments> list = std::make_shared<FakeAttachments>();
    std::shared_ptr<zorvel_gen::MailComposerInterface> interface;
    // Runs inside AddInterface(), for tests in which the presenter calls back while the controller
    // is still registering.
    std::function<void(zorvel_gen::MailComposerInterface&)> onAddInterface;
    std::optional<std::pair<int32_t, std::string>> sendFailure;
    std::optional<std::pair<int32_t, std::string>> saveFailure;
    std::function<void(bool)> pendingServer;
    bool saveThrows = false;
    // Set by added recipients and non-empty resets, and by the test itself. Nothing here sets it
    // back, not even a successful save.
    bool changed = false;
    bool sendable = true;
    bool canSave = true;
    int sends = 0;
    int saves = 0;
    int drafts = 0;
    std::string lastDraft;
};

// An editor without a page. Questions that a real page would answer later are answered at once
// from the fields below. Only the body can be held back, to test what happens while it is awaited.
class FakeEditor final : public ComposeEditorUI {
public:
    void setEvents(ComposeEditorEvents* e) override { events = e; }
    void setComposeTemplate(const QString& t) override { pageTemplate = t; }
    void loadBody(const zorvel::KVMEditorBody& body) override { bodies.push_back(body.body); }
    void getPrepareSendBody(bool unwrap, bool inlineAttachments, BodyAnswer done) override {
        // The two flags are logged as digits, so unwrap without inline attachments reads "body 1
        // 0".
        log.push_back(QStringLiteral("body %1 %2").arg(unwrap).arg(inlineAttachments));
        if (holdBody) {
            // Reads `body` at release, so a test may change it while it is held. There is one
            // slot: a second request replaces the first, whose callback then never runs.
            heldBody = [this, done] { done(body); };
            return;
        }
        done(body);
    }
    void ensureInlineImages(CidsAnswer done) override {
        log.push_back(QStringLiteral("ensure"));
        // Answers with the test's ids, by default none.
        done(cids);
    }
    void processAtContent(MentionsAnswer done) override {
        log.push_back(QStringLiteral("mentions"));
        done(mentions);
    }
    void pauseAutoSave() override {
        autoSaveOn = false;
        log.push_back(QStringLiteral("pause"));
    }
    void resumeAutoSave() override {
        autoSaveOn = true;
        log.push_back(QStringLiteral("resume"));
    }
    void saveDraftNow(std::function<void()> asked) override {
        log.push_back(QStringLiteral("save now"));
        // The draft is handed over before `asked` runs, so a caller that goes on from there finds
        // the text already delivered.
        if (events && !draftHtml.isEmpty()) events->saveDraft(draftHtml, false);
        if (asked) asked();
    }
    void setFocus(bool f) override { focused = f; }
    void clear() override { cleared = true; }
    void toggleBold() override { log.push_back(QStringLiteral("bold")); }
    void toggleItalic() override { log.push_back(QStringLiteral("italic")); }
    void toggleUnderline() override { log.push_back(QStringLiteral("underline")); }
    // Colours are logged as Qt names them, so red reads "color #ff0000".
    void setBodyTextColor(const QColor& c) override { log.push_back(QStringLiteral("color ") + c.name()); }
    void setBodyBackgroundColor(const QColor& c) override { log.push_back(QStringLiteral("background ") + c.name()); }
    void setBodyTextFontFamily(const QString& f) override { log.push_back(QStringLiteral("family ") + f); }
    void setBodyTextFontSize(unsigned p) override { log.push_back(QStringLiteral("size %1").arg(p)); }
    void setAlignment(unsigned a) override { log.push_back(QStringLiteral("align %1").arg(a)); }
    void setLineHeight(double f) override { log.push_back(QStringLiteral("line %1").arg(f)); }
    void checkSpell() override { log.push_back(QStringLiteral("spell")); }
    void insertTable(unsigned r, unsigned c) override { log.push_back(QStringLiteral("table %1x%2").arg(r).arg(c)); }
    void markLink(const QString& a) override { log.push_back(QStringLiteral("link ") + a); }
    void setListBullets(const QString& s) override { log.push_back(QStringLiteral("list ") + s); }
    void insertImage(const AssetPtr& a) override { log.push_back(QStringLiteral("image ") + a->resourceName()); }

    ComposeEditorEvents* events = nullptr;
    QString pageTemplate;
    QStringList bodies;
    QStringList log;
    // Holds a small body by default, so a send gets past this step unless the test resets it to
    // play an editor that has no answer.
    std::optional<zorvel::KVMComposeBodyResult> body = zorvel::KVMComposeBodyResult{QStringLiteral("<p>hi</p>"), false, false, false};
    bool holdBody = false;
    std::function<void()> heldBody;
    // What the page holds for `saveDraftNow` (nothing: no page).
    QString draftHtml;
    QStringList cids;
    // An empty list is not the same as no value: the default says the page was searched and has no
    // mentions, while nullopt says there was no result.
    std::optional<QList<AtMention>> mentions = QList<AtMention>{};
    bool autoSaveOn = true;
    bool focused = false;
    bool cleared = false;
};

// Keeps the last value set for each part of the header. Setters raise no events; a test that plays
// the user calls `events` itself.
class FakeHeader final : public ComposeHeaderUI {
public:
    void setEvents(ComposeHeaderEvents* e) override { events = e; }
    void setMailComposer(const std::shared_ptr<WANMailComposer>& c) override { composer = c; }
    void bindData() override { ++binds; }
    // A test sets subjectText directly to act as typed input, and the controller then reads it
    // here.
    QString subject() const override { return subjectText; }
    void setSubject(const QString& s) override { subjectText = s; }
    // Each call replaces the row of that kind, as "email|name" strings. A kind that was never set
    // has no entry in the map, while a cleared one has an empty list.
    void setTokens(int32_t kind, const Tokens& tokens) override { fields[kind] = describe(tokens); }
    void showCCAndBCC() override { ccShown = true; }
    void focusToField() override { toFocused = true; }
    void setPreferredTokenFieldWidth(int w) override { width = w; }

    ComposeHeaderEvents* events = nullptr;
    std::shared_ptr<WANMailComposer> composer;
    int binds = 0;
    QString subjectText;
    std::map<int32_t, QStringList> fields;
    bool ccShown = false;
    bool toFocused = false;
    int width = 0;
};

// Logs the state shown on the buttons, for example "bold 1" or "bold 0". Clicks are played by the
// test through `events`.
class FakeToolbar final : public ComposeToolbarUI {
public:
    void setEvents(ComposeToolbarEvents* e) override { events = e; }
    void updateFontSize(int64_t s) override { log.push_back(QStringLiteral("size %1").arg(s)); }
    void updateFontFamily(const QString& f) override { log.push_back(QStringLiteral("family ") + f); }
    void updateBold(bool on) override { log.push_back(QStringLiteral("bold %1").arg(on)); }
    void updateItalic(bool on) override { log.push_back(QStringLiteral("italic %1").arg(on)); }
    void updateUnderLine(bool on) override { log.push_back(QStringLiteral("underline %1").arg(on)); }
    void updateForegroundColor(const QString& c) override { log.push_back(QStringLiteral("color ") + c); }

    ComposeToolbarEvents* events = nullptr;
    QStringList log;
};

// Questions are noted in `asked` and their callbacks kept, so the test decides when and how the
// user answers. The file and image choosers differ: they answer inside the call from preset
// values.
class FakePrompts final : public ComposePrompts {
public:
    void askEmptySubject(std::function<void(bool)> done) override {
        asked.push_back(QStringLiteral("subject"));
        emptySubject = std::move(done);
    }
    void askAtMention(std::function<void(bool, bool)> done) override {
        asked.push_back(QStringLiteral("mention"));
        atMention = std::move(done);
    }
    void askSaveOnClose(std::function<void(SaveOnCloseAnswer)> done) override {
        asked.push_back(QStringLiteral("close"));
        saveOnClose = std::move(done);
    }
    void askBigAttachment(const QStringList& names, std::function<void(bool)> done) override {
        // The names are joined by commas, so two files read "big a.zip,b.zip".
        asked.push_back(QStringLiteral("big ") + names.join(QLatin1Char(',')));
        bigAttachment = std::move(done);
    }
    void showAlert(const ComposeAlert& alert) override { alerts.push_back(alert); }
    void chooseFiles(std::function<void(const QStringList&)> done) override {
        asked.push_back(QStringLiteral("files"));
        // Set `files` before the action that opens the chooser; by default the answer is an empty
        // list.
        done(files);
    }
    void chooseImage(std::function<void(const QString&)> done) override {
        asked.push_back(QStringLiteral("image"));
        done(image);
    }

    QStringList asked;
    std::function<void(bool)> emptySubject;
    std::function<void(bool, bool)> atMention;
    std::function<void(bool)> bigAttachment;
    std::function<void(SaveOnCloseAnswer)> saveOnClose;
    QList<ComposeAlert> alerts;
    QStringList files;
    QString image;
};

class FakeWindow final : public ComposeWindowUI {
public:
    void setWindowTitle(const QString& t) override { title = t; }
    void setSendEnabled(bool e) override { sendEnabled = e; }
    bool isSendEnabled() const override { return sendEnabled; }
    void setSenderPopupHidden(bool h) override { senderHidden = h; }
    void setSenderItems(const QStringList& s) override { senders = s; }
    void setSenderTitle(const QString& t) override { senderTitle = t; }
    void setAutoSaveTipVisible(bool v) override {
        // Counts only the change from hidden to shown: the calls true, true, false, true make two
        // flashes.
        if (v && !autoSaveTip) ++autoSaveFlashes;
        autoSaveTip = v;
    }
    void showSavedDraftTip(const QString& t) override { savedTip = t; }
    void showAutoSendTip(bool isDraft) override { autoSendTip = isDraft ? 2 : 1; }
    void hideAutoSendTip() override { autoSendTip = 0; }
    void setAttachmentListHidden(bool h) override { attachmentsHidden = h; }
    // Keeps one number per refresh, so the test sees both how often the list was redrawn and with
    // how many rows.
    void refreshAttachments(const QList<WANAttachmentViewModelPtr>& rows) override { refreshed.push_back(rows.size()); }
    void updateAttachmentProgress(const WANAttachmentViewModelPtr&, double p) override {
        progress.push_back(p);
    }
    void updateAttachmentError(const WANAttachmentViewModelPtr&, qint64, const QString& e) override {
        errors.push_back(e);
    }
    void animateClose(std::function<void()> closed) override {
        // There is no animation: `closed` runs before this returns, so whatever the controller
        // does after closing is done by then. The count is kept apart from directCloses so that a
        // test can tell which way the window went.
        ++animatedCloses;
        closed();
    }
    void closeWindow() override { ++directCloses; }

    QString title;
    bool sendEnabled = true;
    bool senderHidden = false;
    QStringList senders;
    QString senderTitle;
    bool autoSaveTip = false;
    int autoSaveFlashes = 0;
    QString savedTip;
    int autoSendTip = 0;  // 0 hidden, 1 sending, 2 draft
    bool attachmentsHidden = true;
    std::vector<size_t> refreshed;
    std::vector<double> progress;
    QStringList errors;
    int animatedCloses = 0;
    int directCloses = 0;
};

// A controller over fakes; `composer` is what the presenter factory answers.
struct ComposeRig {
    // Member order matters. The controller is declared last and so destroyed first, while the
    // clock, views and presenter it uses still exist.
    FakeClock clock;
    FakeWindow window;
    FakeHeader header;
    FakeEditor editor;
    FakeToolbar toolbar;
    FakePrompts prompts;
    std::shared_ptr<FakeComposer> composer = std::make_shared<FakeComposer>();
    std::optional<ComposeSource> madeFor;
    bool hasAccount = true;
    bool atWarning = true;
    std::unique_ptr<ComposeWindowController> controller;

    // The hooks point back into the rig, so it must not be moved or die before the controller. A
    // test may take the result, replace single hooks and build the controller itself.
    ComposeEnvironment environment() {
        ComposeEnvironment env;
        env.clock = clock.clock();
        // Posted work runs on the spot, so no event loop is needed, but also before the caller's
        // next statement.
        env.post = [](std::function<void()> work) { work(); };
        env.firstAccount = [this]() -> std::shared_ptr<wan::Account> {
            if (!hasAccount) return nullptr;
            // One account object is shared by every rig in the process. A test that altered it
            // would affect those that follow.
            static const auto account = std::make_shared<wan::MutableAccount>();
            return account;
        };
        env.makeComposer = [this](const ComposeSource& s, const std::shared_ptr<wan::Account>&) {
            madeFor = s;
            // `composer` is read when the factory is called, so a test may swap it, or set it to
            // null, before opening the window.
            return std::static_pointer_cast<zorvel_gen::MailComposer>(composer);
        };
        env.makeToken = [](const QString& email, const QString& name) -> Token {
            return std::make_shared<FakeToken>(email.toStdString(), name.toStdString());
        };
        // Texts come back as their keys, so tests compare keys and do not depend on a language.
        env.localize = [](const QString& key) { return key; };
        // Read and written through the same field, so a choice made during a test is seen by the
        // next question.
        env.showAtMentionWarning = [this] { return atWarning; };
        env.setShowAtMentionWarning = [this](bool on) { atWarning = on; };
        return env;
    }

    // Prepare the presenter, account flag and other fields first, as construction and loading may
    // already use them. The returned reference ends with the controller: a second open() or a
    // reset makes it invalid.
    ComposeWindowController& open(ComposeSource source = ComposeSource::defaultSource()) {
        controller = std::make_unique<ComposeWindowController>(
            std::move(source), ComposeWindowController::Views{window, header, editor, toolbar, prompts}, environment());
        controller->windowDidLoad();
        return *controller;
    }
};

}  // namespace compose::test
