#pragma once

#include "MVKit/MVLogger.h"
#include "platform/foundation/AppFolders.h"

// A write in the data folders that failed: an error line, or a debug line while the launch's check
// has found that nothing can be written there (a read-only or full disk) and has said so once, as
// that is then this failure's cause too.
#define QVLogWriteFailure(format, ...)                                                            \
    MV_LOG_AT_LEVEL(pf::AppFolders::writesRefused() ? MVLogLevelDebug : MVLogLevelError, format \
                    __VA_OPT__(, ) __VA_ARGS__)
