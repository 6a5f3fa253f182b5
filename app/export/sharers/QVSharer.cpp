/*
 * Runs one share: it loads the images of the assets in order, hands each to the subclass and
 * finally lets the subclass deliver them. Control passes from shareWithCompletion to
 * loadAndHandleImageAtIndex, through the request's answer to handleLoadedImage, and back to the
 * loader for the next index until the list ends and share is called. currentLoad_ and aheadLoads_
 * own the loads on the way, while the blocks refer to the sharer weakly. The code also keeps the
 * process-wide table of sharer classes and encodes images for the subclasses.
 */
#include "app/export/sharers/QVSharer.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "MVEngine/storage/MVImageCompression.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVExportSettings.h"
#include "app/export/QVImageCompressorFactory.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"

// The image must not be null. One that is Up but at scale 2 still goes through the conversion, and
// if that fails the original comes back, so callers get an image either way.
std::shared_ptr<pf::Image> qv_uprightPixelsOfImage(const std::shared_ptr<pf::Image>& image) {
    if (image->orientation() == pf::ImageOrientation::Up && image->scale() == 1) return image;
    auto upright = pf::Image::withMat(image->uprightMat(), 1, pf::ImageOrientation::Up);
    return upright ? *upright : image;
}

namespace {

// Entries are added but not replaced or erased, so a pointer or reference handed out stays valid
// after the mutex is released.
struct SharerClassTable {
    std::mutex mutex;
    std::map<const pf::Class*, std::unique_ptr<QVSharerClass>> classes;
};

SharerClassTable& sharerClassTable() {
    static SharerClassTable* table = new SharerClassTable;  // outlives every static user
    return *table;
}

}  // namespace

void QVSharer::describe(pf::ClassDescription<QVSharer>& d) {
    // Injection goes through the setter rather than the field so that the compressor factory is
    // rebuilt with the settings.
    d.inject("settings", &QVSharer::setSettings);
}

QVSharer::QVSharer(QVSharerAssets assets) : assets_(std::move(assets)) {
    imageCompressorFactory_ = std::make_shared<QVImageCompressorFactory>();
}

// A request whose answer may come before or after its image's turn: whichever is second hands
// the answer on.
struct QVSharer::PendingLoad {
    std::size_t index = 0;
    std::shared_ptr<QVImageRequestOperation> operation;
    bool answered = false;
    std::shared_ptr<pf::Image> image;
    std::shared_ptr<const QVImageMetadata> metadata;
    std::optional<pf::Error> error;
    // Set when the image's turn has come.
    std::function<void(PendingLoad&)> handOn;

    // Emptying handOn before the call makes it run at most once. If the image's turn has not come,
    // the answer is just stored, and loadAndHandleImageAtIndex hands it on later.
    void answer() {
        answered = true;
        if (handOn) std::exchange(handOn, nullptr)(*this);
    }
};

QVSharer::~QVSharer() {
    if (imageRequestOperation_) imageRequestOperation_->cancel();
    for (const auto& load : aheadLoads_)
        if (load->operation) load->operation->cancel();
}

bool QVSharer::isAvailable() {
    MVMethodNotImplemented();
}

const QVSharerClass& QVSharer::enterSharerClass(QVSharerClass sharerClass) {
    auto& table = sharerClassTable();
    std::lock_guard lock(table.mutex);
    auto& entry = table.classes[sharerClass.objectClass];
    if (!entry) entry = std::make_unique<QVSharerClass>(std::move(sharerClass));
    return *entry;
}

const QVSharerClass* QVSharer::sharerClassForClass(const pf::Class& cls) {
    auto& table = sharerClassTable();
    std::lock_guard lock(table.mutex);
    auto it = table.classes.find(&cls);
    return it == table.classes.end() ? nullptr : it->second.get();
}

pf::Result<const QVSharerClass*> QVSharer::sharerClassNamed(std::string_view name) {
    auto cls = pf::ClassRegistry::lookup(name, QVSharer::staticClass());
    if (!cls) return cls.error();
    if (const QVSharerClass* sharerClass = sharerClassForClass(**cls)) return sharerClass;
    return qv_errorWithCode(QVErrorCodeInvalidType, "The class " + std::string(name) + " is not a registered sharer");
}

void QVSharer::setSettings(std::shared_ptr<QVExportSettings> settings) {
    // Copied here first, because the next line moves the parameter away.
    settings_ = settings;
    imageCompressorFactory_ = std::make_shared<QVImageCompressorFactory>(std::move(settings));
}

void QVSharer::injectFromDefaultInjector() {
    if (auto injector = pf::Injector::defaultInjector()) injector->injectDependencies(*this);
}

void QVSharer::beginShare(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate) {
    MVParameterAssert(completion, "completion");
    MVParameterAssert(delegate, "delegate");
    MVAssert(!isStarted(), "!self.completion && !self.delegate");
    completion_ = std::move(completion);
    delegate_ = delegate;
    // delegate_ is weak and may expire, so this flag is what remembers that a delegate was given.
    hasDelegate_ = true;
    // A few seconds a photo: reading, encoding and handing over a 12-megapixel one takes about one.
    const std::size_t photos = std::max<std::size_t>(assets_.size(), 1);
    // An empty list counts as one photo. Three photos give "sharing 3 photos" and 3 times 5, or
    // 15, seconds.
    work_ = QVWorkInFlight::begin(
        "sharing " + std::to_string(photos) + (photos == 1 ? " photo" : " photos"), kSecondsAPhotoAtExit * double(photos));
}

void QVSharer::shareWithCompletion(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate) {
    beginShare(std::move(completion), delegate);
    std::weak_ptr<QVSharer> weakSelf = std::static_pointer_cast<QVSharer>(shared_from_this());
    loadAndHandleImageAtIndex(0, [weakSelf](bool success, const std::optional<pf::Error>& error) {
        auto self = weakSelf.lock();
        if (success) {
            if (self)
                self->share();
            else
                MVLogError("Error while sharing assets. Object deallocated.");
            return;
        }
        MVLogError("Error while sharing assets: %s", error ? qv_errorCauseDescription(*error).c_str() : "no cause was given");
        // Whoever waits for the share learns that it failed, and why, rather than waiting on.
        if (self) self->callCompletion(false, error);
    });
}

// Only prepares the request; the caller starts it once the load is stored where it stays alive.
// Without settings the pixel count passed is 0.
std::shared_ptr<QVSharer::PendingLoad> QVSharer::requestImageAtIndex(std::size_t index) {
    const double maximalDimension = static_cast<double>(qv_currentMaximalTextureSide());
    const std::uint64_t maximalPixelCount = settings_ ? settings_->maxSize().maxResolution() : 0;
    auto load = std::make_shared<PendingLoad>();
    load->index = index;
    // The request holds its callbacks and the sharer holds the request: the callbacks hold the
    // load weakly, and a load the sharer dropped answers nobody.
    std::weak_ptr<PendingLoad> weakLoad = load;
    load->operation = assets_[index]->imageWithMaximalDimension(
        maximalDimension, maximalPixelCount,
        [weakLoad](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
            auto load = weakLoad.lock();
            // The first answer counts: an image or error arriving after it is dropped.
            if (!load || load->answered) return;
            load->image = std::move(image);
            load->metadata = std::move(metadata);
            load->answer();
        },
        [weakLoad](const pf::Error& error) {
            auto load = weakLoad.lock();
            if (!load || load->answered) return;
            load->error = error;
            load->answer();
        });
    return load;
}

void QVSharer::loadAndHandleImageAtIndex(std::size_t index, LoadCompletion completion) {
    // Past the last index the loop is done, and the completion given by shareWithCompletion calls
    // share. An empty list gets here at once with index 0.
    if (index >= assets_.size()) {
        completion(true, std::nullopt);
        return;
    }
    MVAssert(!imageRequestOperation_, "!self.imageRequestOperation");
    std::weak_ptr<QVSharer> weakSelf = std::static_pointer_cast<QVSharer>(shared_from_this());
    auto shared = std::make_shared<LoadCompletion>(std::move(completion));
    std::shared_ptr<PendingLoad> load;
    bool started = false;
    // Loads are queued in index order, so only the front can be the wanted one. It was started
    // when queued and must not be started again.
    if (!aheadLoads_.empty() && aheadLoads_.front()->index == index) {
        load = std::move(aheadLoads_.front());
        aheadLoads_.pop_front();
        started = true;
    } else {
        load = requestImageAtIndex(index);
    }
    // The request's callbacks hold the load weakly, so this reference is what keeps it alive until
    // the answer.
    currentLoad_ = load;
    imageRequestOperation_ = load->operation;
    // Set before the request starts, since start may bring the answer at once.
    load->handOn = [weakSelf, shared, index](PendingLoad& answered) {
        auto self = weakSelf.lock();
        if (!self) {
            (*shared)(false, qv_errorWithCode(QVErrorCodeProcessingFailed,
                                                  std::string("The share was closed before its photo was ready")));
            return;
        }
        // Cleared before the image is handed over: the subclass may complete at once, which
        // re-enters the loader and its assertion that no request is current.
        self->imageRequestOperation_.reset();
        // The parameter refers to the load that currentLoad_ owned; keep holds it until this block
        // returns.
        auto keep = std::exchange(self->currentLoad_, nullptr);
        if (answered.error) {
            (*shared)(false, *answered.error);
            return;
        }
        auto image = std::move(answered.image);
        auto metadata = std::move(answered.metadata);
        pf::Value handedMetadata = pf::Value::null();
        // Metadata travels only if the quality level supports it, and then the image stays as
        // loaded. Otherwise the metadata is null, and an edited photo's image is passed on
        // unchanged.
        if (self->settings_ && self->settings_->qualityLevel().supportsMetadata()) {
            if (metadata) handedMetadata = metadata->metadataDictionary();
        } else if (!self->assets_[index]->hasEdits() && image) {
            // An unedited photo is handed on as its upright pixels alone, at scale 1, leaving
            // every property of the source file behind. Pixels already upright are shared, not
            // copied: the main thread makes no pass over a 12-megapixel photo.
            image = qv_uprightPixelsOfImage(image);
        }
        self->handleLoadedImage(std::move(image), handedMetadata, index, [weakSelf, shared, index] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->loadAndHandleImageAtIndex(index + 1, *shared);
            if (self->reportsProgressWhenHandled()) self->reportAssetProcessed(index);
        });
    };
    // The next image's request starts first: an answer handed on at once may already ask for it.
    // Before the first image is handed over nothing is held yet: the two after it load too.
    const std::size_t ahead = loadsNextImageAhead() ? (index == 0 ? 2 : 1) : 0;
    for (std::size_t next = index + 1; next <= index + ahead && next < assets_.size(); ++next) {
        // Skips what is already queued. With five photos and loading ahead turned on, index 0
        // requests 1 and 2, index 1 finds 2 queued and requests nothing, index 2 requests 3 and
        // index 3 requests 4.
        if (!aheadLoads_.empty() && aheadLoads_.back()->index >= next) continue;
        aheadLoads_.push_back(requestImageAtIndex(next));
        if (aheadLoads_.back()->operation) aheadLoads_.back()->operation->start();
    }
    // A load started earlier but still unanswered needs nothing here: its answer will find handOn
    // set.
    if (!started) {
        if (load->operation) load->operation->start();
    } else if (load->answered) {
        // An answer that came while the image waited for its turn goes on now.
        std::exchange(load->handOn, nullptr)(*load);
    }
}

void QVSharer::reportAssetProcessed(std::size_t index) const {
    if (auto delegate = this->delegate(); delegate && delegate->respondsToAssetProcessed()) delegate->assetProcessed(index);
}

void QVSharer::handleLoadedImage(std::shared_ptr<pf::Image>, const pf::Value&, std::size_t, std::function<void()>) {
    MVMethodNotImplemented();
}

void QVSharer::share() {
    MVMethodNotImplemented();
}

void QVSharer::callCompletion(bool success, const std::optional<pf::Error>& error) const {
    // The completion runs first so that work_ covers it. The sharer must survive that call, since
    // work_ is touched afterwards. completion_ is kept, so isStarted stays true and a second share
    // is refused.
    if (completion_) completion_(success, error);
    work_.reset();
}

std::string QVSharer::uniqueFileNameForSharedImage() {
    // Counting comes first, so without settings the first name is Quarvel1.jpg. Each call uses up
    // a number, whatever becomes of the file.
    ++uniqueSharedAssetCount_;
    const std::string extension = settings_ ? settings_->qualityLevel().compressionType().fileExtention() : "jpg";
    return "Quarvel" + std::to_string(uniqueSharedAssetCount_) + "." + extension;
}

std::string QVSharer::mimeType() const {
    return settings_ ? settings_->qualityLevel().compressionType().mimeType() : std::string();
}

// Both failures, no encoder and a failed encoding, are logged here and returned, so callers need
// not log them again.
pf::Result<pf::Data> QVSharer::encodedDataFromImage(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata) {
    MVParameterAssert(image, "image");
    auto compressor = imageCompressorFactory_ ? imageCompressorFactory_->imageCompressor() : nullptr;
    if (!compressor) {
        pf::Error error = qv_errorWithCode(QVErrorCodeSavingFailed, "No encoder for the chosen export format");
        MVLogError("Failed compressing image: %s", qv_errorCauseDescription(error).c_str());
        return error;
    }
    auto data = compressor->compressImage(image, metadata);
    if (!data) MVLogError("Failed compressing image: %s", qv_errorCauseDescription(data.error()).c_str());
    return data;
}

std::optional<pf::Data> QVSharer::dataFromImage(const std::shared_ptr<pf::Image>& image, const pf::Value& metadata) {
    auto data = encodedDataFromImage(image, metadata);
    if (!data) return std::nullopt;
    return std::move(data).value();
}
