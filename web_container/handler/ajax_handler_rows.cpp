#include "web_container/handler/ajax_handler_rows.h"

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

}  // namespace

const std::vector<AjaxHandlerRow>& AjaxHandlerRows() {
    // For module "Contact" the method of several rows is the open-API path
    // the page would call on the service.
    static const std::vector<AjaxHandlerRow> rows = {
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
    return rows;
}

}  // namespace wan
