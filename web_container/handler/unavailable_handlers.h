// Stand-ins for the handlers that belong to kits built above the web
// container: the contacts kit's (contacts, the company directory, the
// address book, mime items, and the item and sync handlers of the
// contacts page) and the calendar kit's save of the compose page. The
// handler table starts with these; each kit, once installed, replaces its
// rows with its real handlers, and the program installs both kits. A test
// or tool without a kit keeps its stand-in, which keeps its place in the
// table, its accept test and its event path, and answers every request it
// takes at once, on the caller's thread, with {"resultCode": "failure",
// "message": "<kit> not available"}, so that no page waits for an answer
// that cannot come. While the network can be reached the web-container
// module does not ask a stand-in for a method that names an open-API
// route: such a request goes to the service's own route, as the page would
// send it without the kit.
#pragma once

#include <memory>
#include <string>

#include "web_container/handler/attachment_hand_over.h"
#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class UnavailableKitHandler : public IAjaxHandler {
public:
    UnavailableKitHandler(std::shared_ptr<Account> account, std::string kit)
        : IAjaxHandler(std::move(account)), kit_(std::move(kit)) {}

    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
    void InterpectAjax(int32_t& type, const std::string& method, const json11::Json& params,
                       const std::string& event, const std::string& identifier, AjaxAnswer answer) override;

    const std::string& kit() const { return kit_; }

private:
    const std::string kit_;
};

// A handler that takes the event form of registered requests.
class UnavailableEventHandler : public UnavailableKitHandler {
public:
    using UnavailableKitHandler::UnavailableKitHandler;
    bool IsEventRequest(int32_t&, const json11::Json&) override { return true; }
};

#define WAN_UNAVAILABLE_HANDLER(Name, Base, Kit)                                                \
    class Name final : public Base {                                                          \
    public:                                                                                   \
        explicit Name(std::shared_ptr<Account> account) : Base(std::move(account), Kit) {}    \
    };

WAN_UNAVAILABLE_HANDLER(GetCompanyContactNavDataHandler, UnavailableEventHandler, "company directory")
WAN_UNAVAILABLE_HANDLER(GetJobInfoHandler, UnavailableKitHandler, "company directory")
WAN_UNAVAILABLE_HANDLER(GetRecentRecipientListHandler, UnavailableEventHandler, "contacts")
WAN_UNAVAILABLE_HANDLER(GetRecipientResolveDataHandler, UnavailableKitHandler, "contacts")
WAN_UNAVAILABLE_HANDLER(LoadMimeItemHandler, UnavailableKitHandler, "contacts")
WAN_UNAVAILABLE_HANDLER(QueryAddressBookHandler, UnavailableKitHandler, "address book")
WAN_UNAVAILABLE_HANDLER(QueryMimeItemHandler, UnavailableEventHandler, "mime items")
WAN_UNAVAILABLE_HANDLER(SyncContactHandler, UnavailableKitHandler, "contacts")

#undef WAN_UNAVAILABLE_HANDLER

// Takes only the permanent deletion of personal contacts; every other
// operation of its path goes to the service.
class OperateItemsHandler final : public UnavailableKitHandler {
public:
    explicit OperateItemsHandler(std::shared_ptr<Account> account)
        : UnavailableKitHandler(std::move(account), "contacts") {}
    bool AcceptRequest(const json11::Json& params) override;
};

// The compose page's calendar event save: it takes the compose window's
// attachment rows and delegate ahead of each request, as the save will send
// and tell them, and answers "calendar not available" where the calendar
// kit, whose save replaces it, is not installed.
class SaveMimeItemHandler final : public UnavailableKitHandler,
                                  public AttachmentHandOver,
                                  public ComposeDelegateHandOver {
public:
    explicit SaveMimeItemHandler(std::shared_ptr<Account> account)
        : UnavailableKitHandler(std::move(account), "calendar") {}

    void AddAttachments(const Rows& rows) override { attachments_ = rows; }
    void SetComposeDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& delegate) override {
        composeDelegate_ = delegate;
    }

    const Rows& attachments() const { return attachments_; }
    const std::shared_ptr<zorvel_gen::WebComposeDelegate>& composeDelegate() const { return composeDelegate_; }

private:
    Rows attachments_;
    std::shared_ptr<zorvel_gen::WebComposeDelegate> composeDelegate_;
};

}  // namespace wan
