// The drive's table as the screens reach it: the generated row wrappers
// (`WANOpenFile`, `WANMutableOpenFile`) and the live list of its rows,
// whose rows are the row wrappers themselves (the class name "OpenFile" is
// registered when the first list is made, so no row reads as null).
//
// GUI thread only, as every item model.
#pragma once

#include "bridge/foundation/sql_list_model.h"
#include "bridge/records/wan_open_file.h"
#include "open_file.h"

class WANOpenFileSQLModel final : public bridge::SQLListModel<wan::OpenFile, wan::OpenFile> {
public:
    WANOpenFileSQLModel();
    explicit WANOpenFileSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);

    // The list operations: setup, update, pause, resume, loadMore.
    static const QStringList& operationNames();

    // Registers the drive's row classes with the list converter; once.
    static void registerClasses();
};
