#include "web_container/handler/ajax_handler_rows.h"

#include "web_container/handler/unavailable_handlers.h"

namespace wan {

namespace {

template <class Handler>
AjaxHandlerPtr make(const std::shared_ptr<Account>& account) {
    return std::make_shared<Handler>(account);
}

// The place of a handler that is still being written.
std::function<AjaxHandlerPtr(const std::shared_ptr<Account>&)> pending(const char* kit) {
    return [kit](const std::shared_ptr<Account>& account) {
        return std::make_shared<UnavailableKitHandler>(account, kit);
    };
}

}  // namespace

const std::vector<AjaxHandlerRow>& AjaxHandlerRows() {
    // For module "Contact" the method of several rows is the open-API path
    // the page would call on the service.
    static const std::vector<AjaxHandlerRow> rows = {
        {"mms", "callCommonMethod", pending("common method")},
        {"navigate", "getMailNavData", pending("mail navigation")},
        {"settingsGeneral", "getSignatureList", pending("signatures")},
        {"settingsGeneral", "getSignature", pending("signatures")},
        {"mms", "saveMimeItem", make<SaveMimeItemHandler>},
        {"mms", "loadMimeItem", make<LoadMimeItemHandler>},
        {"mms", "queryMimeItems", make<QueryMimeItemHandler>},
        {"recipient", "getRecipientResolveData", make<GetRecipientResolveDataHandler>},
        {"recipient", "getRecentRecipientList", make<GetRecentRecipientListHandler>},
        {"navigate", "getCompanyContactNavData", make<GetCompanyContactNavDataHandler>},
        {"settingsGeneral", "saveSignature", make<SaveSignatureHandler>},
        {"Contact", "/quenrak/openapi/mail/queryMailList.txt", make<QueryMailListHandler>},
        {"Contact", "/quenrak/openapi/mms/callCommonMethod.txt", pending("common method")},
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
