#include "bridge/contact/contact_rows.h"

#include <mutex>

#include "bridge/contact/wan_contact_service.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/records/wan_company_name.h"

// The row functions are generated (contact_rows_ops.cpp, from
// contact_rows.proxy.json); here are the rows' own numbers and the kit's
// class map.

namespace bridge::contact_rows {

qint64 type(const WANContact& row) { return static_cast<quint32>(row.type()); }

qint64 flag(const WANBadKeyValue& row) { return static_cast<quint32>(row.flag()); }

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
