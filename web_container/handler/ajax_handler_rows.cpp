#include "web_container/handler/ajax_handler_rows.h"

#include <mutex>

#include "web_container/handler/unavailable_handlers.h"
#include "web_container/handlers/call_common_method_handler.h"
#include "web_container/handlers/get_display_name_handler.h"
#include "web_container/handlers/get_mail_nav_data_handler.h"
#include "web_container/handlers/note_handlers.h"
#include "web_container/handlers/query_mail_list_handler.h"
#include "web_container/handlers/signature_handlers.h"

namespace wan {

namespace {

template <class Handler>
AjaxHandlerPtr make(const std::shared_ptr<Account>& account) {
    return std::make_shared<Handler>(account);
}

std::mutex& rowsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<AjaxHandlerRow> defaultRows() {
    // For module "Contact" the method of several rows is the open-API path
    // the page would call on the service.
    return {
        {"mms", "callCommonMethod", make<CallCommonMethodHandler>},
        {"navigate", "getMailNavData", make<GetMailNavDataHandler>},
        {"settingsGeneral", "getSignatureList", make<GetSignatureListHandler>},
        {"settingsGeneral", "getSignature", make<GetSignatureHandler>},
        {"mms", "saveMimeItem", make<SaveMimeItemHandler>},
        {"mms", "loadMimeItem", make<LoadMimeItemHandler>},
        {"mms", "queryMimeItems", make<QueryMimeItemHandler>},
        {"recipient", "getRecipientResolveData", make<GetRecipientResolveDataHandler>},
        {"recipient", "getRecentRecipientList", make<GetRecentRecipientListHandler>},
        {"navigate", "getCompanyContactNavData", make<GetCompanyContactNavDataHandler>},
        {"settingsGeneral", "saveSignature", make<SaveSignatureHandler>},
        {"Contact", "/quenrak/openapi/mail/queryMailList.txt", make<QueryMailListHandler>},
        {"Contact", "/quenrak/openapi/mms/callCommonMethod.txt", make<CallCommonMethodHandler>},
        {"Contact", "/quenrak/openapi/recipient/getRecentRecipientList.txt", make<GetRecentRecipientListHandler>},
        {"Contact", "/quenrak/openapi/mms/queryMimeItems.txt", make<QueryMimeItemHandler>},
        {"Contact", "/quenrak/openapi/mms/loadMimeItem.txt", make<LoadMimeItemHandler>},
        {"Contact", "/quenrak/openapi/mms/operateItems.txt", make<OperateItemsHandler>},
        {"Contact", "syncContacts", make<SyncContactHandler>},
        {"Contact", "getDisplayName", make<GetDisplayNameHandler>},
        {"Contact", "queryAddressBook", make<QueryAddressBookHandler>},
        {"Contact", "getCompanyData", make<GetCompanyContactNavDataHandler>},
        {"Contact", "getRecipientResolveData", make<GetRecipientResolveDataHandler>},
        {"Contact", "getJobInfo", make<GetJobInfoHandler>},
        {"Note", "getNotebookList", make<GetNotebookListHandler>},
        {"Note", "GetNoteList", make<GetNoteListHandler>},
        {"Note", "OperateNotebook", make<OperateNotebookHandler>},
        {"Note", "OperateNote", make<OperateNoteHandler>},
    };
}

std::vector<AjaxHandlerRow>& mutableRows() {
    static std::vector<AjaxHandlerRow> rows = defaultRows();
    return rows;
}

}  // namespace

std::vector<AjaxHandlerRow> AjaxHandlerRows() {
    std::lock_guard<std::mutex> lock(rowsMutex());
    return mutableRows();
}

bool ReplaceAjaxHandlerMaker(const std::string& module, const std::string& method, AjaxHandlerMaker make) {
    if (!make) return false;
    std::lock_guard<std::mutex> lock(rowsMutex());
    bool found = false;
    for (auto& row : mutableRows()) {
        if (module != row.module || method != row.method) continue;
        row.make = make;
        found = true;
    }
    return found;
}

void RestoreDefaultAjaxHandlerMakers() {
    std::lock_guard<std::mutex> lock(rowsMutex());
    mutableRows() = defaultRows();
}

}  // namespace wan
