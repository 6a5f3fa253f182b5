#pragma once

#include <memory>

class QVVGObject;

// A holder of one vector object. The render processor takes its objects as an ordered list of
// providers and reads each provider's object whenever it draws, so a provider may hand out a
// different object over time.
class QVVGObjectProvider {
public:
    virtual ~QVVGObjectProvider() = default;
    virtual std::shared_ptr<QVVGObject> vgObject() const = 0;
};

// Marks parts of a vector rendering as out of date for its next processing. Asking for all
// objects marks both the active and the inactive ones.
class QVVGObjectsRerenderDelegate {
public:
    virtual ~QVVGObjectsRerenderDelegate() = default;
    virtual void setNeedsRerendingAllObjects() = 0;
    virtual void setNeedsRerendingActiveObject() = 0;
    virtual void setNeedsRerendingInactiveObjects() = 0;
};
