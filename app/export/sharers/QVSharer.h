#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/utilities/QVWorkInFlight.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {
class Image;
}
class QVAssetFront;
class QVExportSettings;
class QVImageCompressorFactory;
class QVImageRequestOperation;
class QVSharer;
class QVSharerDelegate;

using QVSharerAssets = std::vector<std::shared_ptr<QVAssetFront>>;
// The success flag and the error, if any. A failure without an error did not happen; an error of
// code 0 is a cancellation.
using QVSharerCompletion = std::function<void(bool success, const std::optional<pf::Error>& error)>;

// A kind of sharer as the share screen sees it before it makes one: the class operations of a
// QVSharer subclass, entered by QVSharer::registerSharerClass. Each lives for the whole process, so
// a pointer to it names the kind.
struct QVSharerClass {
    const pf::Class* objectClass = nullptr;
    // The destination's name, its identity in share events and logs.
    std::function<std::string()> name;
    // Whether the destination can be offered on this device at all.
    std::function<bool()> isAvailable;
    // Whether the destination takes this list of assets.
    std::function<bool(const QVSharerAssets&)> isEnabledForAssets;
    // A new sharer over the assets, its dependencies injected.
    std::function<std::shared_ptr<QVSharer>(const QVSharerAssets&)> make;
};

// The image's pixels as shown, at scale 1 and upright: the image itself when it is so already.
std::shared_ptr<pf::Image> qv_uprightPixelsOfImage(const std::shared_ptr<pf::Image>& image);

// One destination for the photos the user picked, serving one share of a fixed list of assets.
// The base loads the assets' images one after the other (the next only when the concrete sharer
// has finished with the previous one), each within the GPU's largest texture side and the export
// size limit's pixel count, hands it over with its metadata where the quality level keeps it, and
// finally calls share(). It also gives the concrete sharers the encoder, numbered file names, the
// MIME type and the caption.
//
// The caller keeps the sharer alive until its completion has run; the blocks the base hands out
// hold it weakly. A sharer released while an image is loading cancels the request. Main thread
// only. A failed image load ends the share with that error: the completion learns of it.
class QVSharer : public pf::Object {
    PF_CLASS(QVSharer, pf::Object)
public:
    explicit QVSharer(QVSharerAssets assets);
    ~QVSharer() override;

    // ---- class operations (each subclass answers its own) ----
    static std::string name() { return "Sharer"; }
    // Abstract: every concrete sharer answers it.
    static bool isAvailable();
    // At least one asset.
    static bool isEnabledForAssets(const QVSharerAssets& assets) { return !assets.empty(); }

    // Enters T's class operations (its static name, isAvailable and isEnabledForAssets) and its
    // class; running it again changes nothing.
    template <class T>
    static const QVSharerClass& registerSharerClass() {
        return enterSharerClass(QVSharerClass{&T::staticClass(), [] { return T::name(); }, [] { return T::isAvailable(); },
                                              [](const QVSharerAssets& a) { return T::isEnabledForAssets(a); },
                                              [](const QVSharerAssets& a) -> std::shared_ptr<QVSharer> {
                                                  return QVSharer::initWithAssets<T>(a);
                                              }});
    }
    // The registered sharer kind of a class; null for a class that was not entered.
    static const QVSharerClass* sharerClassForClass(const pf::Class& cls);
    // The registered sharer kind of that class name; an error names what was wrong (no such
    // class, not a sharer, not entered as one).
    static pf::Result<const QVSharerClass*> sharerClassNamed(std::string_view name);

    // A new T over the assets: made, its dependencies injected from the default injector, then
    // initialised (sharerDidInitialize).
    template <class T>
    static std::shared_ptr<T> initWithAssets(const QVSharerAssets& assets) {
        auto sharer = std::make_shared<T>(assets);
        sharer->injectFromDefaultInjector();
        static_cast<QVSharer&>(*sharer).sharerDidInitialize();
        return sharer;
    }

    // ---- one share ----
    // Starts the share; both arguments are required (invalid argument), and a sharer runs once
    // (a second start fails "!self.completion && !self.delegate").
    virtual void shareWithCompletion(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate);

    const QVSharerAssets& assets() const { return assets_; }
    const std::shared_ptr<QVExportSettings>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<QVExportSettings> settings);
    const std::shared_ptr<QVImageCompressorFactory>& imageCompressorFactory() const { return imageCompressorFactory_; }
    const std::shared_ptr<QVImageRequestOperation>& imageRequestOperation() const { return imageRequestOperation_; }
    std::uint64_t uniqueSharedAssetCount() const { return uniqueSharedAssetCount_; }
    std::shared_ptr<QVSharerDelegate> delegate() const { return delegate_.lock(); }
    const QVSharerCompletion& completion() const { return completion_; }
    // How long the program's end waits for a share, a photo.
    static constexpr double kSecondsAPhotoAtExit = 5;

    // ---- utilities for the concrete sharers ----
    // "Quarvel<n>.<extension>" with n counting up from 1 for this sharer, in the current format.
    std::string uniqueFileNameForSharedImage();
    std::string mimeType() const;
    std::string titleText() const { return "#Quarvel "; }
    std::string messageBodyText() const { return "#Quarvel "; }
    // The image encoded with the current quality level (metadata may be nil); none, logged, when
    // encoding fails or no encoder fits.
    std::optional<pf::Data> dataFromImage(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata);
    // The encoder's error as well, for sharers that report it.
    pf::Result<pf::Data> encodedDataFromImage(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata);

    static void describe(pf::ClassDescription<QVSharer>& d);

protected:
    using LoadCompletion = std::function<void(bool success, const std::optional<pf::Error>& error)>;

    // After the dependencies are injected: subclasses set up what needs them.
    virtual void sharerDidInitialize() {}
    // Takes one loaded image (metadata nil when the level keeps none) and calls `completion`
    // exactly once, on the main thread, when done with it; that starts the next image.
    virtual void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                                   std::function<void()> completion);
    // Called once after the last image (at once for no assets): hands everything over and calls
    // the completion eventually.
    virtual void share();
    // The loading loop, from asset `index` on.
    void loadAndHandleImageAtIndex(std::size_t index, LoadCompletion completion);
    // Whether the next asset's image is loaded while this one is handled, so that a slow decode
    // overlaps both the handling and the decode before it. Images are still handed over one at a
    // time and in order; at most one more image is held beside the one handed over, and two while
    // none has been handed over yet (the first three decode together). Off unless a sharer turns
    // it on.
    virtual bool loadsNextImageAhead() const { return false; }
    // Whether a photo counts as processed for the delegate's progress (assetProcessed) as soon as
    // it has been handled and the next one asked for. A sharer whose photos are handed on before
    // they are done answers no and reports each itself (reportAssetProcessed), in their order.
    virtual bool reportsProgressWhenHandled() const { return true; }
    // Tells the delegate that the photo at `index` is processed, when it listens.
    void reportAssetProcessed(std::size_t index) const;
    // Calls the stored completion handler, if any.
    void callCompletion(bool success, const std::optional<pf::Error>& error) const;
    // Stores the handler and the delegate, checking that the sharer has not run before.
    void beginShare(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate);
    // Whether a start was made (a completion or a delegate is set).
    bool isStarted() const { return static_cast<bool>(completion_) || hasDelegate_; }
    void injectFromDefaultInjector();

private:
    static const QVSharerClass& enterSharerClass(QVSharerClass sharerClass);

    QVSharerAssets assets_;
    std::shared_ptr<QVExportSettings> settings_;
    std::shared_ptr<QVImageCompressorFactory> imageCompressorFactory_;
    std::shared_ptr<QVImageRequestOperation> imageRequestOperation_;
    // A request and what it answered, kept until its image's turn comes.
    struct PendingLoad;
    std::shared_ptr<PendingLoad> requestImageAtIndex(std::size_t index);
    std::shared_ptr<PendingLoad> currentLoad_;
    // The requests made ahead, in the order of their images.
    std::deque<std::shared_ptr<PendingLoad>> aheadLoads_;
    std::uint64_t uniqueSharedAssetCount_ = 0;
    std::weak_ptr<QVSharerDelegate> delegate_;
    bool hasDelegate_ = false;
    QVSharerCompletion completion_;
    // Held from the start of the share until its completion: the program's end waits for it.
    mutable std::shared_ptr<QVWorkInFlight::Token> work_;
};
