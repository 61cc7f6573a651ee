#include "netdisk/query/open_file_dao.h"

#include <utility>

#include "gem/sql_query.h"
#include "open_file.h"

namespace wan {

namespace {

constexpr const char* kNameEndsWith = "name like ?";
constexpr const char* kSynced = "status = ? and type = ?";

}  // namespace

std::shared_ptr<OpenFileQueryHandle> OpenFileDAOImp::read(const std::string& condition,
                                                          std::function<void(gem::SQLQuery&)> bind,
                                                          RowsCallback callback) {
    auto handle = std::make_shared<OpenFileQueryHandle>();
    if (!context_) {
        if (callback) callback({});
        return handle;
    }
    context_->executeRead([handle, condition, bind = std::move(bind),
                           callback = std::move(callback)](const std::shared_ptr<gem::ReadConnection>& c) {
        if (handle->cancelled()) return;
        std::vector<std::shared_ptr<OpenFile>> rows;
        if (auto query = OpenFile::queryWithCondition(condition, c)) {
            bind(*query);
            rows = OpenFile::objectsFromQuery(query);
        }
        if (callback) callback(rows);
    });
    return handle;
}

std::shared_ptr<OpenFileQueryHandle> OpenFileDAOImp::QueryFilesByKeyword(const std::string& keyword,
                                                                         RowsCallback callback) {
    const std::string pattern = "%" + keyword;
    return read(
        kNameEndsWith, [pattern](gem::SQLQuery& q) { q.bind(pattern); }, std::move(callback));
}

std::shared_ptr<OpenFileQueryHandle> OpenFileDAOImp::QuerySyncedFiles(RowsCallback callback) {
    return read(
        kSynced,
        [](gem::SQLQuery& q) {
            q.bind(int32_t{0});
            q.bind("file");
        },
        std::move(callback));
}

void OpenFileDAOImp::ClearUploadFlag(std::vector<std::shared_ptr<MutableOpenFile>> rows) {
    if (!context_) return;
    context_->executeReadWrite([rows = std::move(rows)](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& row : rows) {
            row->setUploadFlag(0);
            row->updateObject(c);
        }
    });
}

void OpenFileDAOImp::MakeFileReuploadable(std::shared_ptr<MutableOpenFile> row) {
    if (!context_ || !row) return;
    context_->executeReadWrite([row](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        row->setLastErrCode(1008);
        row->setStatus(2);
        row->updateObject(c);
    });
}

}  // namespace wan
