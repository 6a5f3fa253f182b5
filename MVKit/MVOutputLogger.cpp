/*
 * Writes the bytes by length, so embedded zeros do not end the line.
 */
#include "MVKit/MVOutputLogger.h"

#include <cstdio>

void MVOutputLogger::outputString(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}
