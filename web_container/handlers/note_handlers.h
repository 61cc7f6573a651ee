// The handlers of the notes pages (module "Note"):
// - "getNotebookList": the account's notebooks after a refresh of the
//   notes service, from local data whatever the refresh's outcome:
//   {"resultCode": "success", "data": [notebook, ...]};
// - "GetNoteList": the notes of the notebook whose Folder row id is
//   "localId" (a number, or decimal text) after a sync of that notebook,
//   newest first: {"resultCode": "success", "data": [note, ...]}, or
//   "notebook not found";
// - "OperateNote": "action" "3" deletes the note with "localId" through
//   the notes service (into the recycle notebook, or for good from there);
//   other actions answer "can't handle action", an unknown note "note not
//   found", a failed deletion its message;
// - "OperateNotebook": no notebook operation is carried out; it answers
//   "notebook operations not supported".
// Without a notes service (the kit is not installed) each answers
// {"resultCode": "failure", "message": "notes not available"} at once.
//
// Threads: `InterpectAjax` runs on the page's thread and only posts to the
// handler's worker thread; the answers come on the threads the notes
// service reports on ("main"), a refusal on the worker thread. The posted
// work holds the account and the answer, not the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class NoteService;
class NotebookImpl;

class NoteHandlerBase : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;

    // The "localId" of a page: a number as a 64-bit integer, a text read as
    // a decimal integer (leading space and a sign allowed, reading stops at
    // the first other character); anything else 0.
    static int64_t NotebookIdOf(const json11::Json& value);

protected:
    // The notes service of the account's user; answers "notes not
    // available" at once and gives null when there is none.
    std::shared_ptr<NoteService> serviceOrRefuse(const AjaxAnswer& answer);
    // Runs `work` on the handler's worker thread (at once without one).
    void onWorker(const char* threadName, std::function<void()> work);
};

class GetNotebookListHandler final : public NoteHandlerBase {
public:
    using NoteHandlerBase::NoteHandlerBase;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

class GetNoteListHandler final : public NoteHandlerBase {
public:
    static constexpr const char* kNotFound = "notebook not found";
    using NoteHandlerBase::NoteHandlerBase;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // The answer's text for the notebook's notes from local data, on
    // "main": that of {"resultCode": "success", "data": [note, ...]}.
    static void QueryAnswerText(NotebookImpl& notebook, std::function<void(std::string text)> done);
};

class OperateNoteHandler final : public NoteHandlerBase {
public:
    using NoteHandlerBase::NoteHandlerBase;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

class OperateNotebookHandler final : public NoteHandlerBase {
public:
    static constexpr const char* kNotSupported = "notebook operations not supported";
    using NoteHandlerBase::NoteHandlerBase;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

}  // namespace wan
