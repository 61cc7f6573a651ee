// Every line the core logs during the test suite, kept on disk: when
// QUENRAK_TEST_LOG_DIR names a folder, each test program writes its log lines
// to a file of its own there, so that a check after the suite can look for
// secrets (tokens, passwords) that must never reach a log.
#pragma once

#include <memory>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace quenrak::test {

// The process's file logger, or null when no folder is set. Installed as the
// logger by the test main; capture loggers pass every line on to it.
std::shared_ptr<zorvel::ILogger> suiteLogger();

void installSuiteLogger(const char* program);

}  // namespace quenrak::test
