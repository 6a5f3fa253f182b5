#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "MVEngine/view/MVView.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

namespace mixertest {

// A canvas stand-in showing the whole content.
struct ContentDimensions : MVViewContentDimensionProvider {
    explicit ContentDimensions(cv::Size2d size) : content(size) {}
    double contentScaleFactor() const override { return 2; }
    cv::Size2d contentSize() const override { return content; }
    cv::Rect2d visibleContentRect() const override { return {0, 0, content.width, content.height}; }
    cv::Size2d content;
};

// A request that runs until the test delivers its result.
class HeldImageRequest : public QVImageRequestOperation {
protected:
    void startAssetOperation() override {}
};

// An asset whose image requests complete only when the test releases them, each with the image or
// error the test chooses, as the main queue would deliver them.
class HeldAsset : public pf::Model, public QVAsset {
    PF_CLASS(HeldAsset, pf::Model)
public:
    PF_PROPERTY(std::string, name, Name)

    struct Request {
        std::shared_ptr<HeldImageRequest> operation;
        QVImageRequestSuccessBlock success;
        QVImageRequestFailureBlock failure;
    };

    static std::shared_ptr<HeldAsset> named(std::string name) {
        auto asset = std::make_shared<HeldAsset>();
        asset->setName(std::move(name));
        return asset;
    }

    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size, QVImageRequestSuccessBlock,
                                                                    QVImageRequestFailureBlock) const override {
        return nullptr;
    }
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(double, std::uint64_t,
                                                                       QVImageRequestSuccessBlock success,
                                                                       QVImageRequestFailureBlock failure) const override {
        auto operation = std::make_shared<HeldImageRequest>();
        requests.push_back({operation, std::move(success), std::move(failure)});
        return operation;
    }
    pf::Value assetIdentifier() const override { return pf::Value(name()); }

    // Delivers an RGBA image (straight colour) to the request's success handler.
    void succeed(std::size_t request, const cv::Mat& rgba) const {
        requests.at(request).success(rgba.empty() ? nullptr : pf::Image::withMat(rgba.clone()).value(), nullptr);
    }
    void fail(std::size_t request, const pf::Error& error) const { requests.at(request).failure(error); }

    mutable std::vector<Request> requests;
};

// What completions reported, in order.
struct Completions {
    struct Call {
        bool success;
        std::optional<pf::Error> error;
    };
    std::vector<Call> calls;
    auto block() {
        return [this](bool success, const std::optional<pf::Error>& error) { calls.push_back({success, error}); };
    }
};

}  // namespace mixertest
