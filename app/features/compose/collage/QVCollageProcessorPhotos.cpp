/*
 * Turns the cell pool into a plain record and back, and runs the asynchronous requests that bring
 * photos into cells. Both kinds of load share imageRequestOperation_ and loadNumber_: starting
 * either one cancels the request still held and raises the number, and a callback carrying an
 * older number drops its result. A load for editing ends in replaceSelectedImageTexture, which
 * marks the cell for redrawing rather than drawing it. A full-size load decodes on a worker and
 * returns to the main queue, where loadImageAssetForImageModel uploads the pixels or falls back to
 * the working texture.
 */
#include "app/features/compose/collage/QVCollageProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"

// The collage's photos: the cells as plain values for a stored session, and the photos loaded one
// at a time into the selected cell or, for a full-resolution render, into each cell in turn.

// ---- The cells as plain values ----

pf::Value QVCollageProcessor::cellsRecord(const PhotoNumbering& number) const {
    pf::Array record;
    // The whole pool is recorded, not just the grid's cells, so photos waiting outside a shrunken
    // grid are kept too. Position in the array is the only link between an entry and its cell.
    for (const auto& cell : objectsPool_) {
        pf::Array quad;
        for (const auto& corner : cell->containingQuad()->corners()) {
            quad.emplace_back(corner.x);
            quad.emplace_back(corner.y);
        }
        const pf::Point t = cell->translationFromCenter();
        // The caller's numbering is asked only about cells that have a texture to name; the others
        // get -1 without a call.
        const std::int64_t photo = cell->isBlank() || !cell->imageTexture() ? -1 : number(*cell);
        record.emplace_back(pf::Dictionary{{"photo", pf::Value(static_cast<long long>(photo))},
                                           {"x", pf::Value(t.x)},
                                           {"y", pf::Value(t.y)},
                                           {"scaling", pf::Value(cell->scaling())},
                                           {"rotation", pf::Value(cell->rotation())},
                                           {"quad", pf::Value(std::move(quad))}});
    }
    return pf::Value(std::move(record));
}

// Works in two passes: the first reads each entry into a local Cell and may refuse, the second
// writes to the pool and has no way to fail. Keep new checks in the first pass, or a bad record
// could leave the pool half restored.
pf::Status QVCollageProcessor::restoreCellsRecord(const pf::Value& record, const PhotoLookup& photo) {
    struct Cell {
        std::optional<CellPhoto> photo;
        pf::Point translation;
        double scaling = 1, rotation = 0;
        std::shared_ptr<MVQuad> quad;
    };
    auto refuse = [](const std::string& why) {
        return pf::Status(qv_errorWithCode(QVErrorCodeInvalidData, "Collage cells record refused: " + why));
    };
    const pf::Array* entries = record.asArray();
    if (!entries || entries->size() != objectsPool_.size()) return refuse("not one entry per cell");
    // Covers a missing key, a value of another kind, NaN and infinity in one test.
    auto finite = [](const pf::Value* v) { return v && v->isNumber() && std::isfinite(v->doubleValue()); };
    std::vector<Cell> read;
    for (const auto& entry : *entries) {
        const pf::Dictionary* d = entry.asDictionary();
        if (!d) return refuse("a cell is not a dictionary");
        const pf::Value *number = d->find("photo"), *x = d->find("x"), *y = d->find("y"),
                        *scaling = d->find("scaling"), *rotation = d->find("rotation"), *quad = d->find("quad");
        // Scaling is checked for sign here: a negative value is refused, while zero passes.
        if (!number || !number->isInteger() || !finite(x) || !finite(y) || !finite(scaling) || !finite(rotation) ||
            scaling->doubleValue() < 0)
            return refuse("a cell's placement is not a set of finite numbers");
        const pf::Array* q = quad ? quad->asArray() : nullptr;
        if (!q || q->size() != 8) return refuse("a cell's quad is not eight coordinates");
        MVQuadCorners corners;
        // Corners are stored as x, y pairs in order, so corner 2 is read from entries 4 and 5.
        for (std::size_t k = 0; k < 4; ++k) {
            if (!finite(&(*q)[2 * k]) || !finite(&(*q)[2 * k + 1])) return refuse("a cell's quad is not finite");
            corners[k] = pf::Point{(*q)[2 * k].doubleValue(), (*q)[2 * k + 1].doubleValue()};
        }
        Cell cell;
        cell.quad = MVQuad::safeQuadWithCorners(corners);
        // Grid cells are convex: a folded or crossed quad comes from no grid.
        if (!cell.quad || !cell.quad->isConvex() || cell.quad->isSelfIntersecting())
            return refuse("a cell's quad is not valid");
        // Any negative number means a blank cell, not just -1. From zero up the lookup must give a
        // photo with a texture; with no lookup at all, a numbered photo is refused.
        if (number->intValue() >= 0) {
            cell.photo = photo ? photo(number->intValue()) : std::nullopt;
            if (!cell.photo || !cell.photo->texture) return refuse("a cell names an unknown photo");
        }
        cell.translation = pf::Point{x->doubleValue(), y->doubleValue()};
        cell.scaling = scaling->doubleValue();
        cell.rotation = rotation->doubleValue();
        read.push_back(std::move(cell));
    }
    // A running drag is ended only once the record has been accepted, so a refused one does not
    // disturb it, and before the placements it works with are overwritten.
    if (isInSwitchingPositionsState_) abortSwitchingPositionOfImage();
    for (std::size_t i = 0; i < read.size(); ++i) {
        auto& cell = *objectsPool_[i];
        const Cell& r = read[i];
        // The order matters: quad first, then the photo or the blank reset, and the placement
        // last, so that the recorded translation, scaling and rotation stand whatever the photo
        // change did to them.
        cell.setContainingQuad(r.quad);
        if (r.photo)
            cell.replaceImageTexture(r.photo->texture, r.photo->asset);
        else if (!cell.isBlank())
            cell.resetToBlankWithContainingQuad(r.quad);
        cell.setTranslationFromCenter(r.translation);
        cell.setScaling(r.scaling);
        cell.setRotation(r.rotation);
    }
    const auto current = cells();
    if (!current.empty()) {
        // A selected cell that is still in the grid stays selected, otherwise the first cell takes
        // over. The search is needed because setSelectedImageModel accepts only current cells.
        const bool kept = selectedImageModel_ &&
                          std::find(current.begin(), current.end(), selectedImageModel_) != current.end();
        setSelectedImageModel(kept ? selectedImageModel_ : current.front());
    }
    // Every cell's photo and the blank flags may have changed: the composite and the masks are
    // made again.
    shouldUpdateGrid_ = true;
    return {};
}

// ---- Photos ----

void QVCollageProcessor::setIsReady(bool ready) {
    // Observers are told of real changes only: a load that replaces a running one sets NO again
    // without a notification.
    if (ready == isReady_) return;
    changeValue("isReady", [&] { isReady_ = ready; });
}

void QVCollageProcessor::setImageRequestOperation(std::shared_ptr<QVImageRequestOperation> operation) {
    // Passing null cancels the running request, which is how a new load begins. Passing the
    // operation already held does not cancel it.
    if (imageRequestOperation_ && imageRequestOperation_ != operation) imageRequestOperation_->cancel();
    imageRequestOperation_ = std::move(operation);
}

void QVCollageProcessor::setSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                               CompletionBlock completion) {
    loadSelectedImageAsset(asset, std::move(progress), std::move(completion));
}

void QVCollageProcessor::loadSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                                CompletionBlock completion) {
    // The cast gives null for a missing asset as well as for one of another type, so both fail the
    // assertion.
    const auto* source = dynamic_cast<const QVAsset*>(asset.get());
    MVParameterAssert(source, "The collage photo must be an asset");
    setImageRequestOperation(nullptr);
    // The number marks this load's callbacks. If load 4 is running when load 5 starts, a late
    // callback of load 4 compares 5 with 4 and does nothing, so its completion is not called
    // either.
    const std::uint64_t load = ++loadNumber_;
    assetBeingLoaded_ = asset;
    setIsReady(false);

    // The callbacks hold the processor weakly: it owns the operation, and a strong reference back
    // would keep both alive. shared_from_this needs the processor to be owned by a shared pointer
    // already.
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    std::weak_ptr<pf::Object> weakAsset = asset;
    // Whether a callback of this load may still act: the newest load, for the same asset.
    auto current = [weakSelf, load, weakAsset]() -> std::shared_ptr<QVCollageProcessor> {
        auto self = weakSelf.lock();
        auto loaded = weakAsset.lock();
        if (!self || !loaded || self->loadNumber_ != load || self->assetBeingLoaded_ != loaded) return nullptr;
        return self;
    };
    // The operation has ended, so it is dropped directly instead of through
    // setImageRequestOperation, which would cancel it. isReady changes last, so its observers find
    // the load's state already cleared.
    auto finish = [](QVCollageProcessor& self) {
        self.imageRequestOperation_ = nullptr;
        self.assetBeingLoaded_ = nullptr;
        // No load runs any more, whatever its outcome.
        self.setIsReady(true);
    };
    auto failed = [current, finish, completion](const pf::Error& error) {
        auto self = current();
        if (!self) return;
        // The state is cleared before the completion runs, so the completion sees isReady as YES
        // and may start another load without this one undoing it.
        finish(*self);
        if (completion) completion(false, error);
    };
    const double maxDimension =
        MVGLContext::currentContext() ? MVGLContext::currentContext()->maxTextureSize() : pf::DeviceProfile::MaxTextureSide;
    auto operation = source->imageWithMaximalDimension(
        maxDimension, kMaxLoadedPixelCount,
        [weakSelf, current, finish, failed, completion, weakAsset](std::shared_ptr<pf::Image> image,
                                                                    std::shared_ptr<const QVImageMetadata>) {
            // With the processor gone there is nothing to update, but the caller still gets an
            // answer: failure without an error. A superseded load, in contrast, stays silent.
            if (!weakSelf.lock()) {
                if (completion) completion(false, std::nullopt);
                return;
            }
            auto self = current();
            if (!self) return;
            if (!image || std::min(image->pixelWidth(), image->pixelHeight()) == 0) {
                failed(qv_errorWithCode(QVErrorCodeImageDecodingFailed, "The photo has no pixels"));
                return;
            }
            // The photo goes into the cell that is selected at this moment, as
            // replaceSelectedImageTexture looks up the selection itself.
            auto loaded = weakAsset.lock();
            self->setSelectedImageAsset(loaded);
            self->replaceSelectedImageTexture(MVTexture::textureWithUIImage(image), loaded);
            finish(*self);
            if (completion) completion(true, std::nullopt);
        },
        failed);
    // Without an operation no callback will come, so the failure is reported here, before this
    // method returns, and isReady goes back to YES.
    if (!operation) {
        failed(qv_errorWithCode(QVErrorCodeLoadingFailed, "The asset gave no image request"));
        return;
    }
    operation->setProgressBlock([current, progress](double fraction) {
        if (current() && progress) progress(fraction);
    });
    // The operation is stored before it starts: if a callback ran during start, finish would clear
    // the member, and storing afterwards would put a finished operation back.
    setImageRequestOperation(operation);
    operation->start();
}

void QVCollageProcessor::replaceSelectedImageTexture(std::shared_ptr<MVTexture> texture,
                                                     std::shared_ptr<pf::Object> asset) {
    MVParameterAssert(texture, "imageTexture");
    MVAssert(selectedImageModel_ != nullptr, "selectedImageModel");
    selectedImageModel_->replaceImageTexture(std::move(texture), std::move(asset));
    updateProcessorToSelectedImageModelProperties();
    // Only this cell needs drawing again, so the grid is not rebuilt. Clearing
    // switchingCellComposed_ makes a running drag compose its cell anew instead of keeping the old
    // photo.
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::removeSelectedImageTexture() {
    if (!selectedImageModel_) return;
    // The cell's own quad is handed back to it, so the blank cell keeps its place in the grid.
    selectedImageModel_->resetToBlankWithContainingQuad(selectedImageModel_->containingQuad());
    setSelectedImageAsset(std::shared_ptr<pf::Object>());
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::loadImageAssetForImageModel(const std::shared_ptr<QVCollageImageModel>& cell,
                                                     TextureCompletion completion) {
    // Taken at the time of the call, so the fallback is the texture the cell had when the load
    // began, even if the cell changes meanwhile.
    std::shared_ptr<MVTexture> working = cell->imageTexture();
    // The main thread only uploads the photo, straight into GL storage (the pool's when a texture
    // of its size waits there), with no copy in CPU memory beside it.
    loadImagePixelsForImageModel(cell, [working, completion](std::optional<cv::Mat> pixels) {
        if (!pixels) return completion(working);
        std::shared_ptr<MVTexture> texture;
        try {
            texture = MVGLTexture::makeWithImage(*pixels);
        } catch (const std::exception& error) {  // the GL layer raises a texture the GPU cannot make
            MVLogError("The photo could not be uploaded: %s", error.what());
        }
        // An upload that threw also leaves the texture null and ends in this same fallback, so one
        // photo that cannot be uploaded still gives the caller a texture to draw when the cell has
        // one.
        if (!texture) {
            MVLogError("Error while loading asset: The photo could not be uploaded");
            return completion(working);
        }
        completion(std::move(texture));
    });
}

void QVCollageProcessor::loadImagePixelsForImageModel(const std::shared_ptr<QVCollageImageModel>& cell,
                                                      PixelsCompletion completion) {
    // Raising the number here also silences a load for editing that was under way, since both
    // kinds compare against the same counter.
    setImageRequestOperation(nullptr);
    const std::uint64_t load = ++loadNumber_;
    assetBeingLoaded_ = nullptr;
    const auto* source = dynamic_cast<const QVAsset*>(cell->imageAsset().get());
    // A cell without a loadable asset is answered at once, so callers must be ready for the
    // completion to run before this method returns.
    if (!source) {
        completion(std::nullopt);
        return;
    }
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    // Ends the load without pixels, unless a newer load has taken over; in that case the
    // completion is never called.
    auto fallBack = [weakSelf, load, completion](const pf::Error& error) {
        auto self = weakSelf.lock();
        if (!self || self->loadNumber_ != load) return;
        MVLogError("Error while loading asset: %s", qv_errorCauseDescription(error).c_str());
        self->imageRequestOperation_ = nullptr;
        completion(std::nullopt);
    };
    auto operation = qv_loadDeviceCompliantAsset(
        *source,
        [weakSelf, load, fallBack, completion](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            auto self = weakSelf.lock();
            if (!self || self->loadNumber_ != load) return;
            if (!image || std::min(image->pixelWidth(), image->pixelHeight()) == 0) {
                fallBack(qv_errorWithCode(QVErrorCodeImageDecodingFailed, "The photo has no pixels"));
                return;
            }
            // The request is over once the image has arrived. From here a newer load cannot cancel
            // the decoding, only outdate its result through the load number.
            self->imageRequestOperation_ = nullptr;
            // The photo is turned upright and premultiplied on a worker.
            pf::DispatchQueue::global()->async([weakSelf, load, image, fallBack, completion] {
                cv::Mat pixels;
                std::string failure;
                try {
                    pixels = image->uprightPremultipliedMat();
                    // Rows with gaps between them are copied into one unbroken block, so the
                    // completion receives continuous pixels.
                    if (!pixels.isContinuous()) pixels = pixels.clone();
                } catch (const std::exception& error) {  // decoding runs in a queued block: its failure becomes the load's
                    failure = error.what();
                }
                // Capturing the cv::Mat shares its reference-counted buffer, so the pixels are not
                // copied on the way to the main queue.
                pf::DispatchQueue::main()->async([weakSelf, load, pixels, failure, fallBack, completion] {
                    auto self = weakSelf.lock();
                    // Checked a second time because another load may have started, or the
                    // processor may have gone, while the worker was decoding.
                    if (!self || self->loadNumber_ != load) return;
                    if (!failure.empty()) {
                        fallBack(qv_errorWithCode(QVErrorCodeImageDecodingFailed, failure));
                        return;
                    }
                    completion(pixels);
                });
            });
        },
        fallBack, nullptr);
    if (!operation) {
        fallBack(qv_errorWithCode(QVErrorCodeLoadingFailed, "The asset gave no image request"));
        return;
    }
    setImageRequestOperation(operation);
    operation->start();
}
