// The compose page's calendar event save (module "mms", method
// "saveMimeItem"): the page hands over one event as JSON; the handler turns
// it into calendar rows and has the calendar module send it as a new item
// ("id" empty) or as a change of the whole stored item the "id" names.
//
// The page gets exactly one answer per request, since a call left without
// one waits for it for good: the saved item ("data", with its folder and
// item id) once the calendar module reports success, JSON null for anything
// else (another storage type, an unknown folder or item, a date that is no
// calendar date, a failed send). The compose window
// is told `composeDone` only after a save succeeded, so that a failed one
// keeps the invitation open for another try.
//
// Threads: requests arrive on "main" (the interface's main thread); rows are
// built there, the folder and item look-ups run on the handler's own serial
// thread, and the calendar module is called, and the answer given, on
// "main". Later steps hold the handler weakly and stop once it is gone.
#pragma once

#include <memory>
#include <string>

#include "web_container/handler/attachment_hand_over.h"
#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class Folder;
class MutableCalendar;
class MutableCalendarEvent;

namespace calendarweb {

class SaveMimeItemHandler final : public IAjaxHandler, public AttachmentHandOver, public ComposeDelegateHandOver {
public:
    static constexpr const char* kStorageType = "quenrak_mt_calendar";

    explicit SaveMimeItemHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
    void SaveCalendar(const json11::Json& itemData, AjaxAnswer answer);

    void AddAttachments(const Rows& rows) override { attachments_ = rows; }
    void SetComposeDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& delegate) override {
        composeDelegate_ = delegate;
    }

    // The success answer for an item saved into `folder`. Its "id" is the
    // saved item's own: one fixed id for every save would name an item that
    // does not exist, and the page could not tell its events apart.
    static json11::Json SavedAnswer(const std::shared_ptr<Folder>& folder, const std::string& itemId,
                                    const std::string& ownerEmail);

private:
    struct Request;
    void lookUp(const std::shared_ptr<Request>& request);
    void save(const std::shared_ptr<Request>& request);
    void finish(const std::shared_ptr<Request>& request, bool saved);

    Rows attachments_;
    std::shared_ptr<zorvel_gen::WebComposeDelegate> composeDelegate_;
};

// Puts the handler above in place of the table's stand-in.
void InstallCalendarWebHandlers();

}  // namespace calendarweb
}  // namespace wan
