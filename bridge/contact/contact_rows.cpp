#include "bridge/contact/contact_rows.h"

#include <mutex>
#include <vector>

#include "bad_key_value.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/records/wan_company_name.h"
#include "company_contact.h"
#include "company_name.h"
#include "contact.h"
#include "department.h"
#include "folder.h"
#include "gem/context.h"
#include "member.h"
#include "organization.h"

namespace bridge::contact_rows {

namespace {

// Runs `read` on a read connection of the row's database, waiting for it;
// nothing without a live database.
template <class Row, class Read>
void contactRowsReadOnOwnDatabase(const std::shared_ptr<Row>& row, Read read) {
    if (!row) return;
    auto context = row->context();
    if (!context) return;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) { read(connection); });
}

template <class Record, class Core>
QList<Record> contactRowsRecords(const std::vector<std::shared_ptr<Core>>& rows) {
    QList<Record> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& entry : rows) {
        if (entry) out.push_back(Record(entry));
    }
    return out;
}

template <class Core, class Record>
std::vector<std::shared_ptr<Core>> contactRowsCores(const QList<Record>& records) {
    std::vector<std::shared_ptr<Core>> out;
    out.reserve(static_cast<size_t>(records.size()));
    for (const auto& record : records) {
        if (record.toCore()) out.push_back(record.toCore());
    }
    return out;
}

}  // namespace

WANFolder folderFromConnection(const WANContact& row, const std::shared_ptr<gem::Connection>& connection) {
    if (!row.toCore() || !connection || row.toCore()->folderRID() == 0) return {};
    return WANFolder(row.toCore()->folder(connection));
}

WANFolder folder(const WANContact& row) {
    if (!row.toCore() || row.toCore()->folderRID() == 0) return {};
    std::shared_ptr<wan::Folder> found;
    contactRowsReadOnOwnDatabase(row.toCore(), [&](const auto& connection) { found = row.toCore()->folder(connection); });
    return WANFolder(found);
}

void setFolder(WANMutableContact& row, const WANFolder& folder) {
    if (!row.toMutableCore()) return;
    row.toMutableCore()->setFolderRID(folder.toCore() ? folder.toCore()->rid() : 0);
}

WANContact belongToFromConnection(const WANBadKeyValue& row, const std::shared_ptr<gem::Connection>& connection) {
    if (!row.toCore() || !connection || row.toCore()->belongToRID() == 0) return {};
    return WANContact(row.toCore()->belongTo(connection));
}

WANContact belongTo(const WANBadKeyValue& row) {
    if (!row.toCore() || row.toCore()->belongToRID() == 0) return {};
    std::shared_ptr<wan::Contact> found;
    contactRowsReadOnOwnDatabase(row.toCore(), [&](const auto& connection) { found = row.toCore()->belongTo(connection); });
    return WANContact(found);
}

void setBelongTo(WANMutableBadKeyValue& row, const WANContact& contact) {
    if (!row.toMutableCore()) return;
    row.toMutableCore()->setBelongToRID(contact.toCore() ? contact.toCore()->rid() : 0);
}

qint64 type(const WANContact& row) { return static_cast<quint32>(row.type()); }

qint64 flag(const WANBadKeyValue& row) { return static_cast<quint32>(row.flag()); }

WANDepartment parent(const WANDepartment& row) {
    if (!row.toCore()) return {};
    return WANDepartment(row.toCore()->parent());
}

void setParent(WANMutableDepartment& row, const WANDepartment& parent) {
    if (!row.toMutableCore()) return;
    row.toMutableCore()->setParent(parent.toCore());
}

QList<WANDepartment> parents(const WANOrganization& row) {
    if (!row.toCore()) return {};
    return contactRowsRecords<WANDepartment>(row.toCore()->parent());
}

QList<WANDepartment> departments(const WANOrganization& row) {
    if (!row.toCore()) return {};
    return contactRowsRecords<WANDepartment>(row.toCore()->departments());
}

QList<WANMember> members(const WANOrganization& row) {
    if (!row.toCore()) return {};
    return contactRowsRecords<WANMember>(row.toCore()->members());
}

void setParents(WANMutableOrganization& row, const QList<WANDepartment>& parents) {
    if (row.toMutableCore()) row.toMutableCore()->setParent(contactRowsCores<wan::Department>(parents));
}

void setDepartments(WANMutableOrganization& row, const QList<WANDepartment>& departments) {
    if (row.toMutableCore()) row.toMutableCore()->setDepartments(contactRowsCores<wan::Department>(departments));
}

void setMembers(WANMutableOrganization& row, const QList<WANMember>& members) {
    if (row.toMutableCore()) row.toMutableCore()->setMembers(contactRowsCores<wan::Member>(members));
}

void loadContactClassMap() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANContact::registerListClass();
        WANBadKeyValue::registerListClass();
        WANCompanyContact::registerListClass();
        WANCompanyName::registerListClass();
        WANDepartment::registerListClass();
        WANMember::registerListClass();
        WANOrganization::registerListClass();
        bridge::contact::registerContactItemClass();
        WANACDLoader::loadClassMap();
    });
}

}  // namespace bridge::contact_rows
