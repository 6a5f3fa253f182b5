#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <set>
#include <string>
#include <utility>

class MVImageLoader;

// The bundle images that item pictures are drawn from (light leaks, frame masks, textures, the
// sample photo: up to 2048 pixels a side), each read once and kept as its middle square at no more
// than kKeptSquareSide, larger than any picture: decoding one takes tens of milliseconds,
// shrinking the kept square a fraction of one. One set for the process; any thread (the loader
// only reads files).
class QVItemPictureSources {
public:
    static constexpr int kKeptSquareSide = 512;

    static QVItemPictureSources& shared();

    // The loader of the default injector, else the shared one.
    static std::shared_ptr<MVImageLoader> imageLoader();
    // The middle square of an RGBA image, resized to `side` pixels; empty for an empty image or
    // no side.
    static cv::Mat squareOf(const cv::Mat& rgba, int side);

    // The bundle image's kept middle square, read the first time it is asked for; empty for a
    // name the bundle lacks or that is not a plain file name.
    cv::Mat keptSquare(const std::shared_ptr<MVImageLoader>& loader, const std::string& name);
    // The kept square of the default loader's image at `side` pixels.
    cv::Mat square(const std::string& name, int side);
    // Reads the named images that are not kept yet on background threads, then calls `ready` on
    // the main queue in a later turn of the run loop (also when all were kept already).
    void readAhead(std::set<std::string> names, std::function<void()> ready);
    // Forgets every kept square.
    void clear();

private:
    using Key = std::pair<std::string, std::string>;
    static Key keyFor(const MVImageLoader& loader, const std::string& name);

    std::mutex mutex_;
    // By the loader's class and the name (the injector makes a fresh loader for each request, and
    // loaders of one class read the same bundle); an empty square for a name the bundle lacks.
    std::map<Key, cv::Mat> squares_;
};
