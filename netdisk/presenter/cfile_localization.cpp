#include "netdisk/presenter/cfile_localization.h"

#include <unordered_map>

#include "netdisk/queue/cfile_message_queue.h"

namespace wan {

namespace {

struct CFileText {
    int64_t code;
    const char* english;
    const char* chinese;
};

// The Chinese texts are UTF-8 literals: the bytes a wide literal converted
// to UTF-8 when the table is made would give, without that conversion.
constexpr CFileText kCFileTexts[] = {
    {1021, "Can't move folder to its subfolder", "不能移动目录到它的子目录"},
    {1037, "Can't copy folder to its subfolder", "不能复制目录到它的子目录"},
    {1003, "Already exist a folder with same name", "存在同名文件夹"},
    {1004, "Already exist a file with same name", "存在同名文件"},
    {1012, "File name is too long", "文件名太长"},
    {1011, "File name is illegal", "文件名不合法"},
    {1022, "This file can't be deleted", "文件不可删除"},
    {1023, "This file can't be moved", "文件不可移动"},
    {1024, "This file can't be updated", "文件不可修改"},
    {1039, "The folder is not empty", "文件夹非空"},
    {1018, "Directory is too deep", "目录层级太深"},
    {1040, "No access permission", "没有访问权限"},
    {1013, "File not existed", "文件不存在"},
    {1014, "Folder not existed", "文件夹不存在"},
    {1015, "File is already existed", "文件已存在"},
    {1016, "Folder is already existed", "文件夹已存在"},
    {1005, "Capacity reaches limit", "容量已满"},
    {1042, "File is downloading", "文件正在下载"},
};

}  // namespace

CFileLocalizationEN::CFileLocalizationEN() {
    for (const auto& text : kCFileTexts) add(text.code, text.english);
}

CFileLocalizationCHS::CFileLocalizationCHS() {
    for (const auto& text : kCFileTexts) add(text.code, text.chinese);
}

std::shared_ptr<CFileLocalization> GetCFileLocalization(const std::string& language) {
    AssertDriveQueueOnMain();
    static auto* tables = new std::unordered_map<std::string, std::shared_ptr<CFileLocalization>>();
    auto found = tables->find(language);
    if (found != tables->end()) return found->second;
    std::shared_ptr<CFileLocalization> table;
    if (language == "en") table = std::make_shared<CFileLocalizationEN>();
    if (language == "zh-Hans") table = std::make_shared<CFileLocalizationCHS>();
    if (table) tables->emplace(language, table);
    return table;
}

std::string CFileLocalizedText(const std::shared_ptr<CFileLocalization>& table, int64_t code) {
    if (!table) return "";
    auto found = table->texts().find(code);
    return found == table->texts().end() ? "" : found->second;
}

}  // namespace wan
