#include "bridge/contact/wan_contact_views.h"

#include <type_traits>

#include "bridge/contact/wan_contact_service.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/zorvel_gen/address_entry.h"

namespace {

using ManyResults = bridge::Closure<zorvel_gen::ContactItemsSearchCallback, bridge::Shots::Many, const std::string&,
                                    int32_t, const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>&>;
// A finder keeps its failure callback for every later search.
using ManyStatus =
    bridge::Closure<zorvel_gen::BaseErrorCallback, bridge::Shots::Many, int64_t, const std::string&, const std::string&>;

template <class Core, class Read>
auto readOf(const char* operation, const std::shared_ptr<Core>& core, Read&& read) {
    using Result = std::invoke_result_t<Read, Core&>;
    if (!core) return Result();
    return bridge::guarded(operation, [&] { return read(*core); });
}

template <class Core, class Act>
void actOn(const char* operation, const std::shared_ptr<Core>& core, Act&& act) {
    if (core) bridge::guardedVoid(operation, [&] { act(*core); });
}

// A one-shot status load of a view object: a null object answers nothing
// (there is nothing to load), a throw answers once as a failure.
template <class Core, class Load>
void loadOf(const char* operation, const std::shared_ptr<Core>& core, QObject* receiver, bridge::StatusBlock block,
            Load&& load) {
    if (!core) return;
    auto closure = bridge::statusClosure(receiver, std::move(block));
    bridge::guardedAsync(
        operation, [&] { load(*core, closure); }, [&](const WANError& error) { bridge::failWith(closure, error); });
}

QList<WANContactDepartment> departmentsFromCore(const std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>>& all) {
    QList<WANContactDepartment> out;
    out.reserve(static_cast<qsizetype>(all.size()));
    for (const auto& department : all) {
        if (department) out.push_back(WANContactDepartment(department));
    }
    return out;
}

}  // namespace

namespace bridge::contact {

QList<WANContactItem> contactItemsFromCore(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) {
    QList<WANContactItem> out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) {
        if (item) out.push_back(WANContactItem(item));
    }
    return out;
}

QList<WANMailingList> mailingListsFromCore(const std::vector<std::shared_ptr<zorvel_gen::MailingList>>& lists) {
    QList<WANMailingList> out;
    out.reserve(static_cast<qsizetype>(lists.size()));
    for (const auto& list : lists) {
        if (list) out.push_back(WANMailingList(list));
    }
    return out;
}

}  // namespace bridge::contact

// ---- the finder

void WANContactFinder::setKeyword(const QString& keyword) {
    actOn("setKeyword", core_, [&](zorvel_gen::ContactFinder& f) { f.setKeyword(bridge::toStd(keyword)); });
}
void WANContactFinder::setScope(qint32 scope) {
    actOn("setScope", core_, [&](zorvel_gen::ContactFinder& f) { f.setScope(scope); });
}
void WANContactFinder::setDomain(qint32 domain) {
    actOn("setDomain", core_, [&](zorvel_gen::ContactFinder& f) { f.setDomain(domain); });
}
void WANContactFinder::setPageSize(qint32 size) {
    actOn("setPageSize", core_, [&](zorvel_gen::ContactFinder& f) { f.setPageSize(size); });
}
void WANContactFinder::setLimit(qint32 limit) {
    actOn("setLimit", core_, [&](zorvel_gen::ContactFinder& f) { f.setLimit(limit); });
}
void WANContactFinder::setFlat(bool flat) {
    actOn("setFlat", core_, [&](zorvel_gen::ContactFinder& f) { f.setFlat(flat); });
}
void WANContactFinder::setResultsCallback(QObject* receiver, ResultsBlock callback) {
    actOn("setResultsCallback", core_, [&](zorvel_gen::ContactFinder& f) {
        if (!callback) return f.setResultsCallback(nullptr);
        f.setResultsCallback(ManyResults::make(
            receiver, [callback = std::move(callback)](const std::string& keyword, int32_t domain,
                                                       const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) {
                callback(bridge::toQString(keyword), domain, bridge::contact::contactItemsFromCore(items));
            }));
    });
}
void WANContactFinder::setFailureBack(QObject* receiver, bridge::StatusBlock callback) {
    actOn("setFailureBack", core_, [&](zorvel_gen::ContactFinder& f) {
        if (!callback) return f.setFailureBack(nullptr);
        f.setFailureBack(ManyStatus::make(receiver, [callback = std::move(callback)](int64_t code, const std::string& msg,
                                                                                     const std::string& domain) {
            callback(code, bridge::toQString(msg), bridge::toQString(domain));
        }));
    });
}
std::shared_ptr<WANICancel> WANContactFinder::Search(qint64 compareOption) {
    return WANICancel::fromCore(
        readOf("Search", core_, [&](zorvel_gen::ContactFinder& f) { return f.Search(compareOption); }));
}

// ---- the department

QString WANContactDepartment::departmentName() const {
    return bridge::toQString(
        readOf("departmentName", core_, [](zorvel_gen::ContactDepartment& d) { return d.departmentName(); }));
}
QList<WANContactDepartment> WANContactDepartment::subDepartments() const {
    return departmentsFromCore(
        readOf("subDepartments", core_, [](zorvel_gen::ContactDepartment& d) { return d.subDepartments(); }));
}
QList<WANContactDepartment> WANContactDepartment::parentDepartments() const {
    return departmentsFromCore(
        readOf("parentDepartments", core_, [](zorvel_gen::ContactDepartment& d) { return d.parentDepartments(); }));
}
QList<WANContactItem> WANContactDepartment::members() const {
    return bridge::contact::contactItemsFromCore(
        readOf("members", core_, [](zorvel_gen::ContactDepartment& d) { return d.members(); }));
}
bool WANContactDepartment::shouldLoadMore() const {
    return readOf("shouldLoadMore", core_, [](zorvel_gen::ContactDepartment& d) { return d.shouldLoadMore(); });
}
void WANContactDepartment::LoadMore(QObject* receiver, bridge::StatusBlock callback) {
    loadOf("LoadMore", core_, receiver, std::move(callback),
           [](zorvel_gen::ContactDepartment& d, const auto& closure) { d.LoadMore(closure); });
}

// ---- the business card

#define QK_BUSINESS_TEXT(getter)                                                                                    \
    QString WANContactBusinessInfo::getter() const {                                                               \
        return bridge::toQString(readOf(#getter, core_, [](zorvel_gen::ContactBusinessInfo& b) { return b.getter(); })); \
    }
QK_BUSINESS_TEXT(workNo)
QK_BUSINESS_TEXT(jobTitle)
QK_BUSINESS_TEXT(email)
QK_BUSINESS_TEXT(departmentName)
QK_BUSINESS_TEXT(name)
QK_BUSINESS_TEXT(nickName)
QK_BUSINESS_TEXT(mobile)
QK_BUSINESS_TEXT(phone)
QK_BUSINESS_TEXT(companyName)
#undef QK_BUSINESS_TEXT

WANContactDepartment WANContactBusinessInfo::department() const {
    return WANContactDepartment(
        readOf("department", core_, [](zorvel_gen::ContactBusinessInfo& b) { return b.department(); }));
}

// ---- the extension fields

qint32 WANContactExtInfo::type() const {
    return readOf("type", core_, [](zorvel_gen::ContactExtInfo& e) { return e.type(); });
}
QString WANContactExtInfo::key() const {
    return bridge::toQString(readOf("key", core_, [](zorvel_gen::ContactExtInfo& e) { return e.key(); }));
}
QString WANContactExtInfo::value() const {
    return bridge::toQString(readOf("value", core_, [](zorvel_gen::ContactExtInfo& e) { return e.value(); }));
}
void WANContactExtInfo::Delete() {
    actOn("Delete", core_, [](zorvel_gen::ContactExtInfo& e) { e.Delete(); });
}

qint32 WANContactExts::count() const {
    return readOf("count", core_, [](zorvel_gen::ContactExts& e) { return e.count(); });
}
WANContactExtInfo WANContactExts::item(qint32 index) const {
    return WANContactExtInfo(readOf("item", core_, [&](zorvel_gen::ContactExts& e) { return e.item(index); }));
}
WANContactExtInfo WANContactExts::Add(qint32 type, const QString& key, const QString& value) {
    return WANContactExtInfo(readOf("Add", core_, [&](zorvel_gen::ContactExts& e) {
        return e.Add(type, bridge::toStd(key), bridge::toStd(value));
    }));
}
void WANContactExts::Remove(qint32 index) {
    actOn("Remove", core_, [&](zorvel_gen::ContactExts& e) { e.Remove(index); });
}
void WANContactExts::RemoveAll() {
    actOn("RemoveAll", core_, [](zorvel_gen::ContactExts& e) { e.RemoveAll(); });
}

// ---- the mailing list

QString WANMailingList::email() const {
    return bridge::toQString(readOf("email", core_, [](zorvel_gen::MailingList& l) { return l.email(); }));
}
QString WANMailingList::name() const {
    return bridge::toQString(readOf("name", core_, [](zorvel_gen::MailingList& l) { return l.name(); }));
}
QString WANMailingList::description() const {
    return bridge::toQString(readOf("description", core_, [](zorvel_gen::MailingList& l) { return l.description(); }));
}
qint32 WANMailingList::memberNumber() const {
    return readOf("memberNumber", core_, [](zorvel_gen::MailingList& l) { return l.memberNumber(); });
}
qint32 WANMailingList::maxMemberNumber() const {
    return readOf("maxMemberNumber", core_, [](zorvel_gen::MailingList& l) { return l.maxMemberNumber(); });
}
WANAddressEntry WANMailingList::applicant() const {
    return WANAddressEntry(readOf("applicant", core_, [](zorvel_gen::MailingList& l) { return l.applicant(); }));
}
QList<WANContactItem> WANMailingList::approvers() const {
    return bridge::contact::contactItemsFromCore(
        readOf("approvers", core_, [](zorvel_gen::MailingList& l) { return l.approvers(); }));
}
QList<WANContactItem> WANMailingList::admins() const {
    return bridge::contact::contactItemsFromCore(
        readOf("admins", core_, [](zorvel_gen::MailingList& l) { return l.admins(); }));
}
QList<WANContactItem> WANMailingList::members() const {
    return bridge::contact::contactItemsFromCore(
        readOf("members", core_, [](zorvel_gen::MailingList& l) { return l.members(); }));
}
void WANMailingList::LoadApproversAndAdmins(QObject* receiver, bridge::StatusBlock callback) {
    loadOf("LoadApproversAndAdmins", core_, receiver, std::move(callback),
           [](zorvel_gen::MailingList& l, const auto& closure) { l.LoadApproversAndAdmins(closure); });
}
void WANMailingList::LoadMembers(QObject* receiver, bridge::StatusBlock callback) {
    loadOf("LoadMembers", core_, receiver, std::move(callback),
           [](zorvel_gen::MailingList& l, const auto& closure) { l.LoadMembers(closure); });
}

QDebug operator<<(QDebug debug, const WANMailingList& list) {
    QDebugStateSaver saver(debug);
    debug.noquote() << list.description();
    return debug;
}
