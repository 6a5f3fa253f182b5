#pragma once

#include <functional>
#include <memory>

#include "app/library/assets/QVAsset.h"

// Loads an asset for editing no larger than the device can handle: no side beyond the largest
// texture side (the current GL context's, else the device profile's) and no more pixels than the
// device's budget. The success block receives the image in RGBA; the request comes back unstarted
// with the progress block set. Without a success block the request is still made.
std::shared_ptr<QVImageRequestOperation> qv_loadDeviceCompliantAsset(const QVAsset& asset,
                                                                     QVImageRequestSuccessBlock success,
                                                                     QVImageRequestFailureBlock failure,
                                                                     std::function<void(double)> progress);
