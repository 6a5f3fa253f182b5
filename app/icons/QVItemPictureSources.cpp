/*
 * Keeps a reduced middle square of each bundle image that item pictures need, so that a large file
 * is decoded once and later requests only shrink the kept copy. square() goes through keptSquare()
 * and squareOf(); readAhead() fills the same map from background threads before the pictures are
 * drawn. The mutex guards the map alone and is not held while an image is read.
 */
#include "app/icons/QVItemPictureSources.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <typeinfo>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"

QVItemPictureSources& QVItemPictureSources::shared() {
    static QVItemPictureSources sources;
    return sources;
}

std::shared_ptr<MVImageLoader> QVItemPictureSources::imageLoader() {
    std::shared_ptr<MVImageLoader> loader;
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    return loader ? loader : MVImageLoader::sharedInstance();
}

cv::Mat QVItemPictureSources::squareOf(const cv::Mat& rgba, int side) {
    if (rgba.empty() || side <= 0) return {};
    const int edge = std::min(rgba.cols, rgba.rows);
    // The margins are cut equally on both sides: a 300 by 200 image gives an edge of 200 from x =
    // 50.
    const cv::Mat middle = rgba(cv::Rect((rgba.cols - edge) / 2, (rgba.rows - edge) / 2, edge, edge));
    cv::Mat out;
    cv::resize(middle, out, cv::Size(side, side), 0, 0, side < edge ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

QVItemPictureSources::Key QVItemPictureSources::keyFor(const MVImageLoader& loader, const std::string& name) {
    return {typeid(loader).name(), name};
}

cv::Mat QVItemPictureSources::keptSquare(const std::shared_ptr<MVImageLoader>& loader, const std::string& name) {
    const auto key = keyFor(*loader, name);
    {
        std::lock_guard lock(mutex_);
        // The returned matrix shares its pixels with the kept one, so callers must not write into
        // it.
        if (auto found = squares_.find(key); found != squares_.end()) return found->second;
    }
    // Two threads may read the same name at once, as the lock is released here. emplace() below
    // keeps the first result and both get that one.
    cv::Mat square;
    // A refused name leaves the square empty. The empty square is kept too, so the name is not
    // tried again until clear().
    if (!name.empty() && name.find('/') == std::string::npos && name.front() != '.') {
        if (auto image = loader->imageNamed(name)) {
            const cv::Mat upright = image->uprightMat();
            const int edge = std::min(upright.cols, upright.rows);
            const cv::Mat middle = upright(cv::Rect((upright.cols - edge) / 2, (upright.rows - edge) / 2, edge, edge));
            cv::Mat reduced;
            // A small image is cloned, because the middle is just a view into the whole picture's
            // pixels.
            if (edge > kKeptSquareSide)
                cv::resize(middle, reduced, cv::Size(kKeptSquareSide, kKeptSquareSide), 0, 0, cv::INTER_AREA);
            else
                reduced = middle.clone();
            // Grey pictures are widened to RGBA, the layout the drawing code reads pixel by pixel.
            if (reduced.channels() == 1)
                cv::cvtColor(reduced, square, cv::COLOR_GRAY2RGBA);
            else
                square = reduced;
        }
    }
    std::lock_guard lock(mutex_);
    return squares_.emplace(key, square).first->second;
}

cv::Mat QVItemPictureSources::square(const std::string& name, int side) {
    return squareOf(keptSquare(imageLoader(), name), side);
}

void QVItemPictureSources::readAhead(std::set<std::string> names, std::function<void()> ready) {
    const auto loader = imageLoader();
    {
        std::lock_guard lock(mutex_);
        std::erase_if(names, [&](const std::string& name) { return squares_.contains(keyFor(*loader, name)); });
    }
    // Handed back in a later turn of the run loop, so that the window draws in between.
    if (names.empty()) {
        pf::DispatchQueue::main()->after(0, std::move(ready));
        return;
    }
    // One block per image on the shared concurrent queue; the last one to finish hands back. The
    // set is the process's own and outlives every block.
    auto left = std::make_shared<std::atomic<std::size_t>>(names.size());
    // The callback is shared by the blocks and is called by one of them.
    auto done = std::make_shared<std::function<void()>>(std::move(ready));
    for (const auto& name : names) {
        pf::DispatchQueue::global()->async([this, loader, name, left, done] {
            try {
                keptSquare(loader, name);
            } catch (const std::exception& e) {
                // The picture drawn later reads it again and logs what it lacks.
                MVLogError("Item picture: the image %s could not be read ahead: %s", name.c_str(), e.what());
            }
            // fetch_sub() returns the count before the subtraction, so for three names the blocks
            // see 3, 2 and 1, and the one that sees 1 hands back. It stands after the try block so
            // that a failed read is counted too.
            if (left->fetch_sub(1) == 1) pf::DispatchQueue::main()->after(0, [done] { (*done)(); });
        });
    }
}

void QVItemPictureSources::clear() {
    // Squares already handed out stay valid, since matrices count their references. A read still
    // under way puts its square back afterwards.
    std::lock_guard lock(mutex_);
    squares_.clear();
}
