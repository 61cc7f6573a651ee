// Symbol visibility of the shared utilities framework. The library is built
// with hidden visibility; everything the application may call is marked
// ZORVEL_EXPORT, so that the framework's process-wide singletons (the holder,
// the logger, the zone database) exist once, inside libZorvelSDK-Depends.so.
#pragma once

#define ZORVEL_EXPORT __attribute__((visibility("default")))
