#pragma once

#include "MVKit/MVLogger.h"

// A log target that writes each line to standard output. Nothing registers it by default.
class MVOutputLogger : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override;
};
