#pragma once

// A clock for MVTimer. Only differences of its values are meaningful.
class MVTimeProvider {
public:
    virtual ~MVTimeProvider() = default;
    // Seconds.
    virtual double currentTime() = 0;
};
