#pragma once

#include <memory>
#include <vector>

#include "app/export/sharers/QVSharer.h"

// Keeps the share screen's current selection, tells which sharer kinds this device offers (in the
// order of the list it was made with) and makes a sharer of a kind for the selection.
class QVSharerProvider {
public:
    // The list must not be empty (invalid argument "sharerClasses.count > 0").
    explicit QVSharerProvider(std::vector<const QVSharerClass*> sharerClasses);

    const std::vector<const QVSharerClass*>& sharerClasses() const { return sharerClasses_; }
    const QVSharerAssets& assets() const { return assets_; }
    void setAssets(QVSharerAssets assets) { assets_ = std::move(assets); }

    // Asked anew on every call.
    std::vector<const QVSharerClass*> availableSharerClasses() const;
    // A new sharer over the selection as it is now.
    std::shared_ptr<QVSharer> createSharer(const QVSharerClass& sharerClass) const;

private:
    std::vector<const QVSharerClass*> sharerClasses_;
    QVSharerAssets assets_;
};
