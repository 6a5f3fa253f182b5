#pragma once

// What the tests of the photo drawer, on its own or on a screen, give the injector.

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/InjectorModule.h"

namespace qvtest {

// Every image the views ask for by name is a white 16 × 16 square.
class PlainIconLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string&) const override {
        auto icon = pf::Image::withMat(cv::Mat(16, 16, CV_8UC4, cv::Scalar(255, 255, 255, 255)), 1);
        return icon.ok() ? *icon : nullptr;
    }
};

// The icons, the project lists and the photo library the drawer takes from the injector.
class PhotoDrawerModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVKeyProjects> keyProjects;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    void configure() override {
        bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(std::make_shared<PlainIconLoader>()));
        bind<QVUnsavedProjects>(unsaved);
        bind<QVSavedProjects>(saved);
        bind<QVKeyProjects>(keyProjects);
        bind<QVPhotosFetchingAdapter>(adapter);
    }
};

}  // namespace qvtest
