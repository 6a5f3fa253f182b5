/*
 * Returns steady_clock seconds; the epoch is unspecified, so only differences mean anything.
 */
#include "MVKit/MVDefaultTimeProvider.h"

#include <chrono>

double MVDefaultTimeProvider::currentTime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
