#pragma once

#include "MVKit/MVTimeProvider.h"

// The host's monotonic clock, which does not jump with the wall clock.
class MVDefaultTimeProvider : public MVTimeProvider {
public:
    double currentTime() override;
};
