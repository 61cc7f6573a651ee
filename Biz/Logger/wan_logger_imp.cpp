#include "Biz/Logger/wan_logger_imp.h"

#include "Biz/Logger/log_file_uploader.h"
#include "Biz/System/system_util.h"

#include "UI/Components/Common/file_compress_util.h"

#include <spdlog/logger.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace biz {

WANLoggerImp::WANLoggerImp(std::string folder, RollingLogSink::Limits limits, RollingLogSink::Clock clock)
    : sink_(std::make_shared<RollingLogSink>(std::move(folder), limits, std::move(clock))),
      logger_(std::make_shared<spdlog::logger>("quenrak", sink_)) {
    logger_->set_level(spdlog::level::info);
    logger_->flush_on(spdlog::level::err);
}

WANLoggerImp::~WANLoggerImp() { logger_->flush(); }

std::string WANLoggerImp::defaultFolder(const std::string& bundleId) { return stateFolder(bundleId) + "/logs"; }

void WANLoggerImp::debug(const std::string&) {}

void WANLoggerImp::info(const std::string& message) { logger_->log(spdlog::level::info, spdlog::string_view_t(message)); }

void WANLoggerImp::warning(const std::string& message) {
    logger_->log(spdlog::level::warn, spdlog::string_view_t(message));
}

void WANLoggerImp::error(const std::string& message) { logger_->log(spdlog::level::err, spdlog::string_view_t(message)); }

void WANLoggerImp::flush() { logger_->flush(); }

std::string WANLoggerImp::getLogArchive() {
    flush();
    const std::string path =
        LogFileUploader::reserveArchivePath(QString::fromStdString(std::filesystem::temp_directory_path().string()),
                                            LogFileUploader::archiveSeconds())
            .toStdString();
    if (path.empty()) return {};
    QStringList files;
    for (const std::string& file : sink_->files()) files << QString::fromStdString(file);
    if (!FileCompressUtil::zipCompressFiles(files, QString::fromStdString(path))) {
        // No path to a zip that failed: its caller would send a half-written
        // file as the logs (a failure reported as success), where "" tells
        // it there is no archive.
        std::filesystem::remove(path);
        return {};
    }
    return path;
}

// The screens' system log is Qt's messages here: they go to the one log
// file, marked "[qt]" so that they are told from the core's.
void installQtMessageHandler() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        const std::string line = "[qt] " + text.toStdString();
        switch (type) {
            case QtDebugMsg: zorvel::Logger::debug(line); break;
            case QtInfoMsg: zorvel::Logger::info(line); break;
            case QtWarningMsg: zorvel::Logger::warning(line); break;
            default: zorvel::Logger::error(line); break;
        }
    });
}

}  // namespace biz
