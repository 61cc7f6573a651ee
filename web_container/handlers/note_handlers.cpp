#include "web_container/handlers/note_handlers.h"

#include <cctype>
#include <utility>
#include <vector>

#include "account.h"
#include "src/note/note/note.h"
#include "src/note/notebook/notebook_impl.h"
#include "src/note/service/note_service.h"
#include "web_container/handler/ajax_text_answer.h"
#include "web_container/handler/common_ajax_util.h"

namespace wan {

namespace {

constexpr const char* kNotebookListThread = "quib.hanlder.GetNotebookListHandler";
constexpr const char* kNoteListThread = "quib.hanlder.GetNoteListHandler";
constexpr const char* kOperateNoteThread = "quib.hanlder.OperateNoteHandler";
constexpr const char* kOperateNotebookThread = "quib.hanlder.OperateNotebookHandler";
constexpr const char* kNotesKit = "notes";

void noteAnswer(const AjaxAnswer& answer, const json11::Json& value) {
    if (answer) answer(value);
}

json11::Json noteSuccess(json11::Json::array data) {
    return json11::Json::object{{"resultCode", "success"}, {"data", std::move(data)}};
}

// Calls `done` with the code of one notes-service operation.
class NoteHandlerCallback final : public zorvel_gen::BaseErrorCallback {
public:
    explicit NoteHandlerCallback(std::function<void(int64_t, const std::string&)> done) : done_(std::move(done)) {}
    void call(int64_t code, const std::string& msg, const std::string&) override {
        if (done_) done_(code, msg);
    }

private:
    std::function<void(int64_t, const std::string&)> done_;
};

class NoteListCallback final : public zorvel_gen::NotesCallback {
public:
    explicit NoteListCallback(std::function<void(const std::vector<std::shared_ptr<zorvel_gen::Note>>&)> done)
        : done_(std::move(done)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::Note>>& notes) override {
        if (done_) done_(notes);
    }

private:
    std::function<void(const std::vector<std::shared_ptr<zorvel_gen::Note>>&)> done_;
};

std::string noteTextParam(const json11::Json& params, const char* key) {
    return params[key].is_string() ? params[key].string_value() : std::string();
}

}  // namespace

int64_t NoteHandlerBase::NotebookIdOf(const json11::Json& value) {
    if (value.is_number()) return value.longLong_value();
    if (!value.is_string()) return 0;
    const std::string& text = value.string_value();
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t number = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Past the 64-bit range the id names no notebook.
        if (number > (INT64_MAX - digit) / 10) return 0;
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

std::shared_ptr<NoteService> NoteHandlerBase::serviceOrRefuse(const AjaxAnswer& answer) {
    auto service = account() ? NoteServiceOfEmail(account()->email()) : nullptr;
    if (!service) noteAnswer(answer, CommonAjaxUtil::NotAvailableResult(kNotesKit));
    return service;
}

void NoteHandlerBase::onWorker(const char* threadName, std::function<void()> work) {
    const auto& thread = workerThread(threadName);
    if (thread) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

void GetNotebookListHandler::InterpectAjax(const std::string&, const json11::Json&, AjaxAnswer answer) {
    auto service = serviceOrRefuse(answer);
    if (!service) return;
    std::weak_ptr<NoteService> weak = service;
    onWorker(kNotebookListThread, [weak, answer] {
        auto notes = weak.lock();
        if (!notes) return noteAnswer(answer, CommonAjaxUtil::NotAvailableResult(kNotesKit));
        // Whatever the refresh's outcome the page gets the local notebooks.
        notes->RefreshNotebooks(std::make_shared<NoteHandlerCallback>([weak, answer](int64_t, const std::string&) {
            json11::Json::array data;
            if (auto service = weak.lock()) {
                for (const auto& notebook : service->GetNotebooks()) data.push_back(NotebookToJson(notebook));
            }
            noteAnswer(answer, noteSuccess(std::move(data)));
        }));
    });
}

void GetNoteListHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    auto service = serviceOrRefuse(answer);
    if (!service) return;
    std::weak_ptr<NoteService> weak = service;
    const int64_t rid = NotebookIdOf(params["localId"]);
    onWorker(kNoteListThread, [weak, answer, rid] {
        auto notes = weak.lock();
        auto notebook = std::dynamic_pointer_cast<NotebookImpl>(notes ? notes->NotebookWithRid(rid) : nullptr);
        if (!notebook) return noteAnswer(answer, CommonAjaxUtil::FailureResult(kNotFound));
        notebook->Sync(std::make_shared<NoteHandlerCallback>([notebook, answer](int64_t, const std::string&) {
            QueryAnswerText(*notebook, [answer](std::string text) { AnswerWithText(answer, text); });
        }));
    });
}

void GetNoteListHandler::QueryAnswerText(NotebookImpl& notebook, std::function<void(std::string text)> done) {
    // The list is most of the answer: written in place between the two.
    notebook.QueryNotesJson("{\"data\": ", [done = std::move(done)](std::string text) {
        text += ", \"resultCode\": \"success\"}";
        if (done) done(std::move(text));
    });
}

void OperateNoteHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    auto service = serviceOrRefuse(answer);
    if (!service) return;
    std::weak_ptr<NoteService> weak = service;
    const std::string action = noteTextParam(params, "action");
    const std::string localId = noteTextParam(params, "localId");
    onWorker(kOperateNoteThread, [weak, answer, action, localId] {
        if (action != "3") return noteAnswer(answer, CommonAjaxUtil::FailureResult("can't handle action"));
        auto notes = weak.lock();
        if (!notes) return noteAnswer(answer, CommonAjaxUtil::NotAvailableResult(kNotesKit));
        notes->QueryNoteWithLocalId(
            localId,
            std::make_shared<NoteListCallback>([answer](const std::vector<std::shared_ptr<zorvel_gen::Note>>& list) {
                if (list.empty() || !list.front()) {
                    return noteAnswer(answer, CommonAjaxUtil::FailureResult("note not found"));
                }
                auto note = list.front();
                note->Delete(std::make_shared<NoteHandlerCallback>([answer, note](int64_t code,
                                                                                    const std::string& message) {
                    if (code == 0) return noteAnswer(answer, json11::Json::object{{"resultCode", "success"}});
                    noteAnswer(answer, CommonAjaxUtil::FailureResult(message));
                }));
            }));
    });
}

void OperateNotebookHandler::InterpectAjax(const std::string&, const json11::Json&, AjaxAnswer answer) {
    if (!serviceOrRefuse(answer)) return;
    workerThread(kOperateNotebookThread);
    // No notebook operation is carried out here; the page hears so at once
    // instead of waiting for an answer that would never come.
    noteAnswer(answer, CommonAjaxUtil::FailureResult(kNotSupported));
}

}  // namespace wan
