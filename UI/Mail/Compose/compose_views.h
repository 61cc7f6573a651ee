// The views the compose window's controller drives, without a widget: the
// editor of the body, the header with the address fields and the subject,
// the formatting toolbar, the window's own frame (title, send button, tips,
// attachment list, closing) and its prompts. Each view also names the
// events it reports back, as an interface the controller implements; a
// widget holds a pointer to its events object and calls it on the GUI thread.
//
// Page answers are asynchronous: a call that needs the editor page's answer
// takes a function that hears it exactly once (also when the page cannot
// answer: then with nothing). A view never calls back after `clear`.
//
// GUI thread.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/records/wan_attachment.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "presenters/zorvel_gen/mail_composer.h"

class WANMailComposer;

namespace compose {

using Token = std::shared_ptr<zorvel_gen::AttendeeToken>;
using Tokens = std::vector<Token>;
using AssetPtr = std::shared_ptr<zorvel::WANAsset>;

// Recipient kinds of the address fields and of the presenter.
enum RecipientKind : int32_t { kTo = 0, kCc = 1, kBcc = 2 };

// Editor style codes reported under the caret.
enum StyleKind : unsigned {
    kStyleFontSize = 1,
    kStyleFontFamily = 2,
    kStyleBold = 3,
    kStyleItalic = 4,
    kStyleUnderline = 5,
    kStyleForeColor = 10,
};

// One person the body mentions with "@", as the page lists them.
struct AtMention {
    QString email;
    QString displayName;

    bool operator==(const AtMention&) const = default;
};

// ---------------------------------------------------------------- editor

// What the editor reports to the window.
class ComposeEditorEvents {
public:
    virtual ~ComposeEditorEvents() = default;
    // The inline images the body refers to; asked before the page loads.
    virtual QList<zorvel::KVMInlineImageSource> inlineResources() = 0;
    // Whether the editor runs its timers (the local save after a change
    // report and the 90-second server save tick).
    virtual bool shouldAutoSave() = 0;
    // The page's content height changed.
    virtual void webFrameHeightDidUpdate(double /*height*/) {}
    // A file or image was dropped or pasted into the editor.
    virtual void didAddFileFromWebView(const AssetPtr& asset, bool isBigAttachment) = 0;
    // An inline image pasted from another mail was fetched.
    virtual void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) = 0;
    // The page asked for an image to insert.
    virtual void willPickImage() = 0;
    // The body, quoted part and signature are in the page.
    virtual void contentDidLoaded() {}
    // A style state under the caret (code of `StyleKind`, never 0).
    virtual void styleProperty(unsigned kind, const QVariant& value) = 0;
    // The editor's 90-second tick found the content changed: save to the server.
    virtual void toggleAutoSave() = 0;
    // The content changed and should be kept locally (at most once a second
    // while autosave is on).
    virtual void saveDraft(const QString& content, bool isFullBody) = 0;
    // The page's mentions changed ("client".atRecipientsChanged).
    virtual void atRecipientsChanged() = 0;
};

// The compose body editor.
class ComposeEditorUI {
public:
    using BodyAnswer = std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)>;
    using CidsAnswer = std::function<void(const QStringList&)>;
    // Nothing: the page has no "processAtContent" (mentions stay as they were).
    using MentionsAnswer = std::function<void(const std::optional<QList<AtMention>>&)>;

    virtual ~ComposeEditorUI() = default;

    virtual void setEvents(ComposeEditorEvents* events) = 0;
    // The page template (before the first body); empty: the editor's default.
    virtual void setComposeTemplate(const QString& pageTemplate) = 0;
    virtual void loadBody(const zorvel::KVMEditorBody& body) = 0;
    // The body for sending or saving: `unwrap` removes the editor's wrapper
    // from a changed body. Nothing when the page gives no body.
    virtual void getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) = 0;
    // Makes the inline images final; answers the content ids still in the
    // body and the mail signature, without duplicates.
    virtual void ensureInlineImages(CidsAnswer done) = 0;
    // The people the body mentions with "@".
    virtual void processAtContent(MentionsAnswer done) = 0;
    virtual void pauseAutoSave() = 0;
    virtual void resumeAutoSave() = 0;
    // Hands what the page holds to the events' `saveDraft` now, without
    // the second's wait after the last change; then `asked`. An editor
    // without a page has nothing to hand over.
    virtual void saveDraftNow(std::function<void()> asked) {
        if (asked) asked();
    }
    virtual void setFocus(bool focus) = 0;
    // Ends the page's calls; the window is closing.
    virtual void clear() = 0;

    // Formatting, each forwarded to the page unchanged.
    virtual void toggleBold() = 0;
    virtual void toggleItalic() = 0;
    virtual void toggleUnderline() = 0;
    virtual void setBodyTextColor(const QColor& colour) = 0;
    virtual void setBodyBackgroundColor(const QColor& colour) = 0;
    virtual void setBodyTextFontFamily(const QString& family) = 0;
    virtual void setBodyTextFontSize(unsigned points) = 0;
    // 0 left, 1 centre, 2 right.
    virtual void setAlignment(unsigned alignment) = 0;
    virtual void setLineHeight(double factor) = 0;
    virtual void checkSpell() = 0;
    virtual void insertTable(unsigned rows, unsigned columns) = 0;
    virtual void markLink(const QString& address) = 0;
    virtual void setListBullets(const QString& style) = 0;
    virtual void insertImage(const AssetPtr& asset) = 0;
};

// ---------------------------------------------------------------- header

// What the header reports to the window.
class ComposeHeaderEvents {
public:
    virtual ~ComposeHeaderEvents() = default;
    virtual void onToggleAddAttachments() = 0;
    virtual void onToggleBigAddAttachments() = 0;
    virtual void composeHeaderHeightChanged() {}
    // The user edited the subject field (the untrimmed text).
    virtual void subjectTextDidChange(const QString& text) = 0;
};

// The header: To, Cc and Bcc fields and the subject.
class ComposeHeaderUI {
public:
    virtual ~ComposeHeaderUI() = default;
    virtual void setEvents(ComposeHeaderEvents* events) = 0;
    // The presenter the fields commit to; null without an account.
    virtual void setMailComposer(const std::shared_ptr<WANMailComposer>& composer) = 0;
    // Commits the fields (recipients typed but not yet tokens) to the presenter.
    virtual void bindData() = 0;
    virtual QString subject() const = 0;
    // Sets the subject field without reporting a change.
    virtual void setSubject(const QString& subject) = 0;
    // Replaces the tokens of one field (`RecipientKind`).
    virtual void setTokens(int32_t kind, const Tokens& tokens) = 0;
    virtual void showCCAndBCC() = 0;
    // The To field takes the keyboard focus.
    virtual void focusToField() = 0;
    virtual void setPreferredTokenFieldWidth(int width) = 0;
};

// ---------------------------------------------------------------- toolbar

// The toolbar's commands, to the window.
class ComposeToolbarEvents {
public:
    virtual ~ComposeToolbarEvents() = default;
    virtual void toolbarOnToggleBold() = 0;
    virtual void toolbarOnToggleItalic() = 0;
    virtual void toolbarOnToggleUnderline() = 0;
    virtual void toolbarOnSetColor(const QColor& colour) = 0;
    virtual void toolbarOnSetBackgroundColor(const QColor& colour) = 0;
    virtual void toolbarOnSetFontFamily(const QString& family) = 0;
    virtual void toolbarOnSetFontSize(unsigned points) = 0;
    virtual void toolbarOnSetAlignment(unsigned alignment) = 0;
    virtual void toolbarOnMarkLink(const QString& address) = 0;
    virtual void toolbarOnToggleSpellCheck() = 0;
    virtual void toolbarOnSelectListType(const QString& style) = 0;
    virtual void toolbarOnSelectLineHeight(double factor) = 0;
    virtual void toolbarOnInsertTable(unsigned rows, unsigned columns) = 0;
    // A picked image file (its path).
    virtual void toolbarOnInsertImage(const QString& path) = 0;
};

// The toolbar's state under the caret.
class ComposeToolbarUI {
public:
    virtual ~ComposeToolbarUI() = default;
    virtual void setEvents(ComposeToolbarEvents* events) = 0;
    virtual void updateFontSize(int64_t size) = 0;
    virtual void updateFontFamily(const QString& family) = 0;
    virtual void updateBold(bool on) = 0;
    virtual void updateItalic(bool on) = 0;
    virtual void updateUnderLine(bool on) = 0;
    // "#" and six hexadecimal digits.
    virtual void updateForegroundColor(const QString& colour) = 0;
};

// ---------------------------------------------------------------- prompts

// An error shown as the standard alert, as a sheet on the window.
struct ComposeAlert {
    QString domain;  // "MailCompose"
    int64_t code = 0;
    QString description;
    QString suggestion;  // empty: none

    bool operator==(const ComposeAlert&) const = default;
};

// Answers of the close prompt.
enum class SaveOnCloseAnswer { Save, Cancel, Discard };

// The window's questions, panels and alerts; each answers once, later.
class ComposePrompts {
public:
    virtual ~ComposePrompts() = default;
    // "mail.compose.nosubject.message": true for Confirm.
    virtual void askEmptySubject(std::function<void(bool confirmed)> done) = 0;
    // "mail.compose.send.at.tip" with the "mail.common.ignore_tip" box.
    virtual void askAtMention(std::function<void(bool confirmed, bool ignoreTicked)> done) = 0;
    // "mail.compose.save.alert.message" with save, cancel and discard.
    virtual void askSaveOnClose(std::function<void(SaveOnCloseAnswer)> done) = 0;
    // Files over the mail's size limit (their names): "The size of
    // attachments has reached an upper limit" with
    // "mail.compose.error.attachment.toolarge.suggest"; true when the user
    // sends them as big attachments ("mail.compose.add.big_attachment").
    virtual void askBigAttachment(const QStringList& names, std::function<void(bool asBig)> done) = 0;
    virtual void showAlert(const ComposeAlert& alert) = 0;
    // Several files, no folders ("mail.compose.attachment.choose.prompt");
    // an empty list when cancelled.
    virtual void chooseFiles(std::function<void(const QStringList& paths)> done) = 0;
    // One "jpg", "png", "gif" or "bmp" image ("mail.compose.toolbar.selectimage");
    // empty when cancelled.
    virtual void chooseImage(std::function<void(const QString& path)> done) = 0;
};

// ---------------------------------------------------------------- window

// The window around the parts: frame, title, send button, tips, the
// attachment list and the closing animation.
class ComposeWindowUI {
public:
    virtual ~ComposeWindowUI() = default;
    virtual void setWindowTitle(const QString& title) = 0;
    virtual void setSendEnabled(bool enabled) = 0;
    virtual bool isSendEnabled() const = 0;
    virtual void setSenderPopupHidden(bool hidden) = 0;
    virtual void setSenderItems(const QStringList& senders) = 0;
    virtual void setSenderTitle(const QString& title) = 0;
    // "mail.compose.tip.autosave".
    virtual void setAutoSaveTipVisible(bool visible) = 0;
    // The saved-draft tip with its indicator (kept for the window's life).
    virtual void showSavedDraftTip(const QString& text) = 0;
    // The auto-send bar in its sending or draft form.
    virtual void showAutoSendTip(bool isDraft) = 0;
    virtual void hideAutoSendTip() = 0;
    virtual void setAttachmentListHidden(bool hidden) = 0;
    virtual void refreshAttachments(const QList<WANAttachmentViewModelPtr>& rows) = 0;
    virtual void updateAttachmentProgress(const WANAttachmentViewModelPtr& row, double progress) = 0;
    // A failed upload: the core's error code and text.
    virtual void updateAttachmentError(const WANAttachmentViewModelPtr& row, qint64 code, const QString& error) = 0;
    // Fades the window out (0.6 s), keeps the frame it had for the next
    // compose window, then closes it; `closed` runs after the close.
    virtual void animateClose(std::function<void()> closed) = 0;
    // Closes at once, asking nothing.
    virtual void closeWindow() = 0;
};

}  // namespace compose
