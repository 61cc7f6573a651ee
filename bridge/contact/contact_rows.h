// What the contact and directory rows offer beside their generated record
// wrappers: the relations of a contact (its folder) and of an extension
// field (its contact), read on a connection or on the row's own database,
// and the row-valued columns of the directory tables as typed records. A
// null row, connection or record gives the null or empty answer and reads
// nothing.
#pragma once

#include <QList>
#include <memory>

#include "bridge/records/wan_bad_key_value.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_department.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_member.h"
#include "bridge/records/wan_organization.h"

namespace gem {
class Connection;
}  // namespace gem

namespace bridge::contact_rows {

// The Folder row of the contact's folder; null for folderRID 0.
WANFolder folderFromConnection(const WANContact& row, const std::shared_ptr<gem::Connection>& connection);
// The same, read on the row's database; null without one.
WANFolder folder(const WANContact& row);
// Points the contact at `folder` (null: folderRID 0).
void setFolder(WANMutableContact& row, const WANFolder& folder);

// The contact that owns the extension field; null for belongToRID 0.
WANContact belongToFromConnection(const WANBadKeyValue& row, const std::shared_ptr<gem::Connection>& connection);
WANContact belongTo(const WANBadKeyValue& row);
void setBelongTo(WANMutableBadKeyValue& row, const WANContact& contact);

// A contact's type and an extension field's flag are unsigned 32-bit
// numbers in the core: read back widened without sign (the stored pattern
// of -1 is 4294967295). Their setters keep the low 32 bits.
qint64 type(const WANContact& row);
qint64 flag(const WANBadKeyValue& row);

// The typed forms of the directory's row columns. The generated record
// wrappers answer every table's row columns as wrappers in a QVariant, the
// one form `value` and the list models share; a department's parent and an
// organisation's lists are read here as the records they hold.
//
// The department above; null at the top.
WANDepartment parent(const WANDepartment& row);
void setParent(WANMutableDepartment& row, const WANDepartment& parent);

// An organisation page: the departments above (outermost first), the
// sub-departments and the members on the page. Empty entries are skipped.
QList<WANDepartment> parents(const WANOrganization& row);
QList<WANDepartment> departments(const WANOrganization& row);
QList<WANMember> members(const WANOrganization& row);
void setParents(WANMutableOrganization& row, const QList<WANDepartment>& parents);
void setDepartments(WANMutableOrganization& row, const QList<WANDepartment>& departments);
void setMembers(WANMutableOrganization& row, const QList<WANMember>& members);

// Once per process: the rows of the contact and directory tables cross the
// list models as their record wrappers ("Contact" as `WANContact`,
// "CompanyContact" as `WANCompanyContact`, ...), after the foundation's
// map. Later calls do nothing. Any thread.
void loadContactClassMap();

}  // namespace bridge::contact_rows
