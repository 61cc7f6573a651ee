// An answer function of a page request that also takes an answer as its
// finished JSON text. The module answers pages through one, so that a
// handler with a long answer (a note list) writes its text once instead of
// building a value for the module to write out.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

struct AjaxTextAnswer {
    // Takes the text of one JSON value.
    std::function<void(const std::string& text)> write;

    void operator()(const json11::Json& answer) const {
        if (write) write(answer.dump());
    }
};

// Answers with `text`, the JSON text of one value: as it stands when
// `answer` is an AjaxTextAnswer, else parsed into its value.
inline void AnswerWithText(const AjaxAnswer& answer, const std::string& text) {
    if (!answer) return;
    if (const auto* page = answer.target<AjaxTextAnswer>()) {
        if (page->write) page->write(text);
        return;
    }
    std::string error;
    answer(json11::Json::parse(text, error));
}

}  // namespace wan
