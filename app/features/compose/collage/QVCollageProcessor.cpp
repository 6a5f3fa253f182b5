#include "app/features/compose/collage/QVCollageProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ValidatedSetting.h"

namespace {

constexpr double kCollageSeparatorWidthScale = 0.125;
constexpr double kSwitchingImageLongSideFraction = 0.25;

pf::Point addPoints(pf::Point a, pf::Point b) {
    return {a.x + b.x, a.y + b.y};
}

}  // namespace

QVCollageProcessor::QVCollageProcessor(std::shared_ptr<MVTexture> input, double collageMaxDimension) {
    MVParameterAssert(input, "input");
    MVParameterAssert(collageMaxDimension > 0, "collageMaxDimension > 0");
    inputTexture_ = std::move(input);
    collageMaxDimension_ = collageMaxDimension;
    objectsHandler_ = std::make_shared<QVCollageProcessorObjectsHandler>();
    // A grid set by name that cannot be used is refused with its cause, not taken as set.
    pf::validateWhenSetByName(objectClass(), "grid");
    isReady_ = true;
    createImageModelsPool();
    resetOutputTexturesWithSize(pf::Size{collageMaxDimension_, collageMaxDimension_});
    resetInputModel();
}

QVCollageProcessor::~QVCollageProcessor() {
    if (imageRequestOperation_) imageRequestOperation_->cancel();
}

void QVCollageProcessor::describe(pf::ClassDescription<QVCollageProcessor>&) {}

void QVCollageProcessor::bindReplacementDelegate() const {
    if (objectsHandler_->imageModelReplacementDelegate()) return;
    auto self = std::const_pointer_cast<pf::Object>(weak_from_this().lock());
    if (auto delegate = std::dynamic_pointer_cast<QVCollageImageModelReplacementDelegate>(self))
        objectsHandler_->setImageModelReplacementDelegate(delegate);
}

std::shared_ptr<QVProcessorObjectsHandler> QVCollageProcessor::objectsHandler() const {
    bindReplacementDelegate();
    return objectsHandler_;
}

// ---- Input model ----

void QVCollageProcessor::setSelectedImageAsset(std::shared_ptr<pf::Object> asset) {
    if (asset && !dynamic_cast<const QVAsset*>(asset.get())) {
        MVLogError("Collage: the stored selected photo is not an asset; ignored");
        return;
    }
    changeValue("selectedImageAsset", [&] { selectedImageAsset_ = std::move(asset); });
}

std::shared_ptr<QVCollageGridModel> QVCollageProcessor::defaultGrid() const {
    return std::make_shared<QVCollageGridModel>();
}

pf::Status QVCollageProcessor::validateGrid(const std::shared_ptr<QVCollageGridModel>& grid) {
    auto refuse = [](const std::string& why) {
        return pf::Status(qv_errorWithCode(QVErrorCodeInvalidData, "The collage grid " + why));
    };
    if (!grid) return refuse("is missing");
    const auto& quads = grid->normalizedContainingQuads();
    if (quads.empty()) return refuse("has no cells");
    if (quads.size() > kMaxNumberOfCollageImages)
        return refuse("has " + std::to_string(quads.size()) + " cells, more than the " +
                      std::to_string(kMaxNumberOfCollageImages) + " a collage holds");
    for (std::size_t i = 0; i < quads.size(); ++i)
        if (!quads[i] || quads[i]->isSelfIntersecting()) return refuse("cell " + std::to_string(i) + " crosses itself");
    return {};
}

void QVCollageProcessor::setGrid(std::shared_ptr<QVCollageGridModel> grid) {
    if (auto valid = validateGrid(grid); !valid) {
        MVLogError("Collage: %s; keeping the current grid", qv_errorCauseDescription(valid.error()).c_str());
        return;
    }
    if (grid_ && grid_->isEqual(*grid)) return;
    changeValue("grid", [&] { grid_ = std::move(grid); });
    resetImageModelsToGrid();
    const auto current = cells();
    if (!selectedImageModel_ || std::find(current.begin(), current.end(), selectedImageModel_) == current.end())
        if (!current.empty()) setSelectedImageModel(current.front());
    shouldUpdateGrid_ = true;
}

void QVCollageProcessor::setAspectRatio(QVAspectRatio aspectRatio) {
    changeValue("aspectRatio", [&] { aspectRatio_ = aspectRatio; });
    shouldUpdateGrid_ = true;
}

void QVCollageProcessor::setPatternModelName(std::string name) {
    // The frame processor that draws the background takes only names of the catalogue.
    if (name.empty() || !QVPatternModels::entryForPatternName(name)) {
        MVLogError("Collage: unknown pattern \"%s\"; keeping \"%s\"", name.c_str(), patternModelName_.c_str());
        return;
    }
    changeValue("patternModelName", [&] { patternModelName_ = std::move(name); });
}

pf::Status QVCollageProcessor::validateInputModel(const pf::Dictionary& model) const {
    auto refuse = [](const std::string& key, const std::string& why) {
        return pf::Status(qv_errorWithCode(QVErrorCodeInvalidData, "The stored " + key + " " + why));
    };
    const MVKeySet& keys = classSerializableKeyPaths();
    for (const auto& [key, value] : model)
        if (!key.isString() || std::find(keys.begin(), keys.end(), key.string()) == keys.end())
            return refuse("settings", "hold the key " + key.description() + ", which a collage has not");
    for (const std::string& key : keys) {
        const pf::Value* stored = model.find(pf::Value(key));
        if (!stored) return refuse("settings", "lack the key " + key);
        const pf::Value value = stored->isNull() ? pf::Value() : *stored;
        if (auto valid = validateValueForKey(value, key); !valid)
            return refuse(key, "cannot be used: " + qv_errorCauseDescription(valid.error()));
        if (key == "grid") {
            if (auto valid = validateGrid(value.objectAs<QVCollageGridModel>()); !valid)
                return refuse(key, "cannot be used: " + qv_errorCauseDescription(valid.error()));
        } else if (key == "patternModelName") {
            const std::string* name = value.asString();
            if (!name || name->empty() || !QVPatternModels::entryForPatternName(*name))
                return refuse(key, "\"" + (name ? *name : value.description()) + "\" names no pattern");
        } else if (key == "aspectRatio") {
            auto ratio = value.structValue<QVAspectRatio>();
            if (!ratio || !ratio->name()) return refuse(key, value.description() + " names no aspect ratio");
        }
    }
    return {};
}

void QVCollageProcessor::setInputModel(const pf::Dictionary& model) {
    if (auto valid = validateInputModel(model); !valid) {
        MVLogError("Collage: stored settings refused, keeping the current ones: %s",
                   qv_errorCauseDescription(valid.error()).c_str());
        return;
    }
    MVImageProcessor::setInputModel(model);
}

std::string QVCollageProcessor::defaultPatternModelName() const {
    return std::string(QVPatternModels::SolidPatternName);
}

void QVCollageProcessor::setInverseRatio(bool inverseRatio) {
    if (inverseRatio == inverseRatio_) return;
    changeValue("inverseRatio", [&] { inverseRatio_ = inverseRatio; });
    shouldUpdateGrid_ = true;
}

// ---- The selected cell's placement ----

void QVCollageProcessor::setSelectedImageRotation(double rotation) {
    MVParameterAssert(std::isfinite(rotation), "selectedImageRotation is finite");
    selectedImageRotation_ = rotation;
    if (selectedImageModel_) selectedImageModel_->setRotation(rotation);
    shouldRenderSelectedImage_ = true;
}

void QVCollageProcessor::setSelectedImageScaling(double scaling) {
    MVParameterAssert(scaling >= kMinSelectedImageScaling, "selectedImageScaling >= self.minSelectedImageScaling");
    selectedImageScaling_ = scaling;
    if (selectedImageModel_) selectedImageModel_->setScaling(scaling);
    shouldRenderSelectedImage_ = true;
}

void QVCollageProcessor::setSelectedImageTranslationFromCenter(pf::Point translation) {
    selectedImageTranslationFromCenter_ = translation;
    if (selectedImageModel_) selectedImageModel_->setTranslationFromCenter(translation);
    shouldRenderSelectedImage_ = true;
}

void QVCollageProcessor::updateProcessorToSelectedImageModelProperties() {
    if (!selectedImageModel_) return;
    selectedImageRotation_ = selectedImageModel_->rotation();
    selectedImageTranslationFromCenter_ = selectedImageModel_->translationFromCenter();
    // A cell's own scaling may lie below the floor (a large photo in a small cell): the mirror
    // takes the floor and the cell keeps what it has.
    selectedImageScaling_ = std::max(selectedImageModel_->scaling(), kMinSelectedImageScaling);
}

// ---- Cells ----

void QVCollageProcessor::createImageModelsPool() {
    auto unitQuad = MVQuad::quadFromRect(pf::Rect::make(0, 0, 1, 1));
    const MVVector4 color = backgroundColor();
    objectsPool_.clear();
    for (std::size_t i = 0; i < kMaxNumberOfCollageImages; ++i)
        objectsPool_.push_back(QVCollageImageModel::makeBlank(unitQuad->copy(), color));
}

std::vector<std::shared_ptr<pf::Object>> QVCollageProcessor::objects() const {
    return objectsHandler_->objects();
}

void QVCollageProcessor::setObjects(const std::vector<std::shared_ptr<pf::Object>>& objects) {
    objectsHandler_->removeAllObjects();
    for (const auto& object : objects) objectsHandler_->addObject(object);
}

std::vector<std::shared_ptr<QVCollageImageModel>> QVCollageProcessor::cells() const {
    std::vector<std::shared_ptr<QVCollageImageModel>> result;
    for (const auto& object : objectsHandler_->objects())
        if (auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object)) result.push_back(cell);
    return result;
}

std::shared_ptr<QVCollageImageModel> QVCollageProcessor::cellAt(std::size_t index) const {
    const auto objects = objectsHandler_->objects();
    if (index >= objects.size()) return nullptr;
    return std::dynamic_pointer_cast<QVCollageImageModel>(objects[index]);
}

std::size_t QVCollageProcessor::indexOfCell(const QVCollageImageModel* cell) const {
    const auto objects = objectsHandler_->objects();
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == static_cast<const pf::Object*>(cell)) return i;
    return static_cast<std::size_t>(-1);
}

std::size_t QVCollageProcessor::numberOfCollageImages() const {
    return objectsHandler_->count();
}

std::size_t QVCollageProcessor::numberOfBlankCollageImagesInPool() const {
    return static_cast<std::size_t>(
        std::count_if(objectsPool_.begin(), objectsPool_.end(), [](const auto& cell) { return cell->isBlank(); }));
}

std::size_t QVCollageProcessor::numberOfNonBlankCollageImages() const {
    std::size_t count = 0;
    for (const auto& cell : cells())
        if (!cell->isBlank()) ++count;
    return count;
}

void QVCollageProcessor::resetImageModelsToGrid(std::optional<double> ratioOfSides) {
    auto quads = grid_->containingQuadsWithCollageDimension(collageMaxDimension_, gridRotations());
    MVAssert(quads.size() <= kMaxNumberOfCollageImages, "containingQuads.count <= kMaxNumberOfCollageImages");
    // Each cell goes to its final quad in one move: a cell whose quad stays keeps its photo's
    // placement (a pinch, a restored step), which a detour through the square grid would reset.
    if (ratioOfSides)
        for (auto& quad : quads) quad = quadAdaptedToAspectRatio(*quad, *ratioOfSides);
    handleDecreasedNumberOfGridImages(quads.size());
    const bool reset = !shouldRenderFullResImages_;
    auto current = cells();
    for (std::size_t k = 0; k < std::min(quads.size(), current.size()); ++k)
        current[k]->setContainingQuad(quads[k], reset);
    for (std::size_t c = current.size(); c < quads.size(); ++c) {
        const auto& cell = objectsPool_[c];
        cell->setContainingQuad(quads[c], reset);
        objectsHandler_->addObject(cell);
    }
}

void QVCollageProcessor::handleDecreasedNumberOfGridImages(std::size_t count) {
    const std::size_t c = numberOfCollageImages();
    if (count >= c) return;
    bindReplacementDelegate();
    const std::size_t h = numberOfBlankCollageImagesInPool();
    for (std::size_t i = 0; i < objectsPool_.size(); ++i) {
        if (!objectsPool_[i]->isBlank() || objectsPool_.size() - i <= h) continue;
        for (std::size_t j = i + 1; j < c; ++j) {
            if (objectsPool_[j]->isBlank()) continue;
            const auto blank = objectsPool_[i];
            const auto filled = objectsPool_[j];
            objectsHandler_->replaceObject(filled, blank);
            objectsHandler_->replaceObject(blank, filled);
            break;
        }
    }
    // The cells from `count` on leave the grid; they stay in the pool.
    const auto kept = objectsHandler_->objects();
    objectsHandler_->removeAllObjects();
    for (std::size_t k = 0; k < count && k < kept.size(); ++k) objectsHandler_->addObject(kept[k]);
}

pf::Size QVCollageProcessor::calculateCollageSizeWithAspectRatio() const {
    const double d = collageMaxDimension_;
    const double r = aspectRatio_.aspectRatio();
    const double shortSide = std::ceil(std::min(d * r, d / r));
    return inverseRatio_ ? pf::Size{shortSide, d} : pf::Size{d, shortSide};
}

std::shared_ptr<MVQuad> QVCollageProcessor::quadAdaptedToAspectRatio(const MVQuad& quad, double ratioOfSides) const {
    const double ratio = inverseRatio_ ? ratioOfSides : 1 / ratioOfSides;
    const MVQuadCorners& current = quad.corners();
    MVQuadCorners corners = current;
    for (std::size_t i = 0; i < 4; ++i) {
        const pf::Point scaled{current[i].x * ratio, current[i].y * ratio};
        corners[i] = inverseRatio_ ? pf::Point{scaled.x, current[i].y} : pf::Point{current[i].x, scaled.y};
    }
    return std::make_shared<MVQuad>(corners);
}

void QVCollageProcessor::updateCollageWithAspectRatio() {
    const pf::Size size = calculateCollageSizeWithAspectRatio();
    if (auto context = MVGLContext::currentContext())
        MVAssert(std::max(size.width, size.height) <= context->maxTextureSize(),
                 "std::max(calculatedCollageSizeWithAspectRatio) <= [MVGLContext currentContext].maxTextureSize");
    resetImageModelsToGrid(size.width / size.height);
    createCollageMaskProcessorWithSize(size);
}

double QVCollageProcessor::minCollageCellDimension() const {
    const auto current = cells();
    MVAssert(!current.empty(), "self.objectsHandler.objects.count");
    double smallest = std::numeric_limits<double>::max();
    for (const auto& cell : current) smallest = std::min(smallest, cell->containingQuad()->minimalEdgeLength());
    return smallest;
}

double QVCollageProcessor::collageSeparatorWidthFactor() const {
    return minCollageCellDimension() * kCollageSeparatorWidthScale;
}

pf::Point QVCollageProcessor::centerOfModel(const QVCollageImageModel& cell) const {
    const pf::Rect bounds = cell.containingQuad()->boundingRect();
    return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
}

pf::Point QVCollageProcessor::originForImageModel(const QVCollageImageModel& cell) const {
    const pf::Point center = centerOfModel(cell);
    const cv::Size2d size = cell.imageTexture()->size();
    return {center.x - size.width / 2, center.y - size.height / 2};
}

std::shared_ptr<QVCollageImageModel> QVCollageProcessor::imageModelCenterContainedIn(pf::Point point) const {
    for (const auto& cell : cells())
        if (cell->containingQuad()->containsPoint(point)) return cell;
    return nullptr;
}

// ---- Selection ----

void QVCollageProcessor::setSelectedImageModel(const std::shared_ptr<QVCollageImageModel>& cell) {
    MVParameterAssert(cell && indexOfCell(cell.get()) != static_cast<std::size_t>(-1),
                      "[self.objectsHandler.objects indexOfObject:selectedImageModel] != NSNotFound");
    selectedImageModel_ = cell;
    setSelectedImageAsset(cell->imageAsset());
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

std::size_t QVCollageProcessor::selectedImageModelIndex() const {
    const std::size_t index = indexOfCell(selectedImageModel_.get());
    MVAssert(index != static_cast<std::size_t>(-1), "index != NSNotFound");
    return index;
}

void QVCollageProcessor::selectNextCell(bool wantBlank) {
    nextSelectedImageModel_ = nullptr;
    const auto current = cells();
    if (current.empty() || !selectedImageModel_) return;
    const std::size_t start = selectedImageModelIndex();
    for (std::size_t k = 1; k <= current.size(); ++k) {
        const auto& cell = current[(start + k) % current.size()];
        if (cell->isBlank() == wantBlank) {
            nextSelectedImageModel_ = cell;
            return;
        }
    }
}

std::shared_ptr<MVQuad> QVCollageProcessor::tightContainingQuadForSelectedImageModel() const {
    if (!collageMaskProcessor_ || !selectedImageModel_) return nullptr;
    const std::size_t index = selectedImageModelIndex();
    if (index >= collageMaskProcessor_->imageQuads().size()) return nullptr;
    return collageMaskProcessor_->tightImageQuadPathForIndex(index);
}

double QVCollageProcessor::tightContainingQuadRadiusForSelectedImageModel() const {
    if (!collageMaskProcessor_ || !selectedImageModel_) return 0;
    const std::size_t index = selectedImageModelIndex();
    if (index >= collageMaskProcessor_->imageQuads().size()) return 0;
    return collageMaskProcessor_->tightImageQuadRadiusForIndex(index);
}

MVVector3 QVCollageProcessor::suggestedPatternColor() const {
    if (patternModelName_.empty()) return defaultColor();
    auto entry = QVPatternModels::entryForPatternName(patternModelName_);
    return entry ? entry->suggestedColor() : defaultColor();
}

void QVCollageProcessor::replaceImageModel(const std::shared_ptr<QVCollageImageModel>& imageModel,
                                           const std::shared_ptr<QVCollageImageModel>& updatedImageModel) {
    MVParameterAssert(imageModel, "imageModel");
    MVParameterAssert(updatedImageModel, "updatedImageModel");
    const auto found = std::find(objectsPool_.begin(), objectsPool_.end(), imageModel);
    MVParameterAssert(found != objectsPool_.end(), "index != NSNotFound");
    *found = updatedImageModel;
    if (imageModel != selectedImageModel_) return;
    // A pinch may take a large photo in a small cell below the selected scaling's floor while it is
    // still valid for the cell: that step keeps the scaling the cell had.
    if (updatedImageModel->scaling() < kMinSelectedImageScaling &&
        updatedImageModel->scaling() < imageModel->scaling())
        updatedImageModel->setScaling(imageModel->scaling());
    setSelectedImageModel(updatedImageModel);
}

// ---- The cells as plain values ----

pf::Value QVCollageProcessor::cellsRecord(const PhotoNumbering& number) const {
    pf::Array record;
    for (const auto& cell : objectsPool_) {
        pf::Array quad;
        for (const auto& corner : cell->containingQuad()->corners()) {
            quad.emplace_back(corner.x);
            quad.emplace_back(corner.y);
        }
        const pf::Point t = cell->translationFromCenter();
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
    auto finite = [](const pf::Value* v) { return v && v->isNumber() && std::isfinite(v->doubleValue()); };
    std::vector<Cell> read;
    for (const auto& entry : *entries) {
        const pf::Dictionary* d = entry.asDictionary();
        if (!d) return refuse("a cell is not a dictionary");
        const pf::Value *number = d->find("photo"), *x = d->find("x"), *y = d->find("y"),
                        *scaling = d->find("scaling"), *rotation = d->find("rotation"), *quad = d->find("quad");
        if (!number || !number->isInteger() || !finite(x) || !finite(y) || !finite(scaling) || !finite(rotation) ||
            scaling->doubleValue() < 0)
            return refuse("a cell's placement is not a set of finite numbers");
        const pf::Array* q = quad ? quad->asArray() : nullptr;
        if (!q || q->size() != 8) return refuse("a cell's quad is not eight coordinates");
        MVQuadCorners corners;
        for (std::size_t k = 0; k < 4; ++k) {
            if (!finite(&(*q)[2 * k]) || !finite(&(*q)[2 * k + 1])) return refuse("a cell's quad is not finite");
            corners[k] = pf::Point{(*q)[2 * k].doubleValue(), (*q)[2 * k + 1].doubleValue()};
        }
        Cell cell;
        cell.quad = MVQuad::safeQuadWithCorners(corners);
        // Grid cells are convex: a folded or crossed quad comes from no grid.
        if (!cell.quad || !cell.quad->isConvex() || cell.quad->isSelfIntersecting())
            return refuse("a cell's quad is not valid");
        if (number->intValue() >= 0) {
            cell.photo = photo ? photo(number->intValue()) : std::nullopt;
            if (!cell.photo || !cell.photo->texture) return refuse("a cell names an unknown photo");
        }
        cell.translation = pf::Point{x->doubleValue(), y->doubleValue()};
        cell.scaling = scaling->doubleValue();
        cell.rotation = rotation->doubleValue();
        read.push_back(std::move(cell));
    }
    if (isInSwitchingPositionsState_) abortSwitchingPositionOfImage();
    for (std::size_t i = 0; i < read.size(); ++i) {
        auto& cell = *objectsPool_[i];
        const Cell& r = read[i];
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
    if (ready == isReady_) return;
    changeValue("isReady", [&] { isReady_ = ready; });
}

void QVCollageProcessor::setImageRequestOperation(std::shared_ptr<QVImageRequestOperation> operation) {
    if (imageRequestOperation_ && imageRequestOperation_ != operation) imageRequestOperation_->cancel();
    imageRequestOperation_ = std::move(operation);
}

void QVCollageProcessor::setSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                               CompletionBlock completion) {
    loadSelectedImageAsset(asset, std::move(progress), std::move(completion));
}

void QVCollageProcessor::loadSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                                CompletionBlock completion) {
    const auto* source = dynamic_cast<const QVAsset*>(asset.get());
    MVParameterAssert(source, "The collage photo must be an asset");
    setImageRequestOperation(nullptr);
    const std::uint64_t load = ++loadNumber_;
    assetBeingLoaded_ = asset;
    setIsReady(false);

    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    std::weak_ptr<pf::Object> weakAsset = asset;
    // Whether a callback of this load may still act: the newest load, for the same asset.
    auto current = [weakSelf, load, weakAsset]() -> std::shared_ptr<QVCollageProcessor> {
        auto self = weakSelf.lock();
        auto loaded = weakAsset.lock();
        if (!self || !loaded || self->loadNumber_ != load || self->assetBeingLoaded_ != loaded) return nullptr;
        return self;
    };
    auto finish = [](QVCollageProcessor& self) {
        self.imageRequestOperation_ = nullptr;
        self.assetBeingLoaded_ = nullptr;
        // No load runs any more, whatever its outcome.
        self.setIsReady(true);
    };
    auto failed = [current, finish, completion](const pf::Error& error) {
        auto self = current();
        if (!self) return;
        finish(*self);
        if (completion) completion(false, error);
    };
    const double maxDimension =
        MVGLContext::currentContext() ? MVGLContext::currentContext()->maxTextureSize() : pf::DeviceProfile::MaxTextureSide;
    auto operation = source->imageWithMaximalDimension(
        maxDimension, kMaxLoadedPixelCount,
        [weakSelf, current, finish, failed, completion, weakAsset](std::shared_ptr<pf::Image> image,
                                                                    std::shared_ptr<const QVImageMetadata>) {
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
            auto loaded = weakAsset.lock();
            self->setSelectedImageAsset(loaded);
            self->replaceSelectedImageTexture(MVTexture::textureWithUIImage(image), loaded);
            finish(*self);
            if (completion) completion(true, std::nullopt);
        },
        failed);
    if (!operation) {
        failed(qv_errorWithCode(QVErrorCodeLoadingFailed, "The asset gave no image request"));
        return;
    }
    operation->setProgressBlock([current, progress](double fraction) {
        if (current() && progress) progress(fraction);
    });
    setImageRequestOperation(operation);
    operation->start();
}

void QVCollageProcessor::replaceSelectedImageTexture(std::shared_ptr<MVTexture> texture,
                                                     std::shared_ptr<pf::Object> asset) {
    MVParameterAssert(texture, "imageTexture");
    MVAssert(selectedImageModel_ != nullptr, "selectedImageModel");
    selectedImageModel_->replaceImageTexture(std::move(texture), std::move(asset));
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::removeSelectedImageTexture() {
    if (!selectedImageModel_) return;
    selectedImageModel_->resetToBlankWithContainingQuad(selectedImageModel_->containingQuad());
    setSelectedImageAsset(std::shared_ptr<pf::Object>());
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::loadImageAssetForImageModel(const std::shared_ptr<QVCollageImageModel>& cell,
                                                     TextureCompletion completion) {
    setImageRequestOperation(nullptr);
    const std::uint64_t load = ++loadNumber_;
    assetBeingLoaded_ = nullptr;
    const auto* source = dynamic_cast<const QVAsset*>(cell->imageAsset().get());
    std::shared_ptr<MVTexture> working = cell->imageTexture();
    if (!source) {
        completion(working);
        return;
    }
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    auto fallBack = [weakSelf, load, working, completion](const pf::Error& error) {
        auto self = weakSelf.lock();
        if (!self || self->loadNumber_ != load) return;
        MVLogError("Error while loading asset: %s", qv_errorCauseDescription(error).c_str());
        self->imageRequestOperation_ = nullptr;
        completion(working);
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
            self->imageRequestOperation_ = nullptr;
            // The photo is turned upright and premultiplied on a worker; the main thread only
            // uploads it, straight into GL storage (the pool's when a texture of its size waits
            // there), with no copy in CPU memory beside it.
            pf::DispatchQueue::global()->async([weakSelf, load, image, fallBack, completion] {
                cv::Mat pixels;
                std::string failure;
                try {
                    pixels = image->uprightPremultipliedMat();
                    if (!pixels.isContinuous()) pixels = pixels.clone();
                } catch (const std::exception& error) {
                    failure = error.what();
                }
                pf::DispatchQueue::main()->async([weakSelf, load, pixels, failure, fallBack, completion] {
                    auto self = weakSelf.lock();
                    if (!self || self->loadNumber_ != load) return;
                    std::shared_ptr<MVTexture> texture;
                    try {
                        if (failure.empty()) texture = MVGLTexture::makeWithImage(pixels);
                    } catch (const std::exception& error) {
                        MVLogError("The photo could not be uploaded: %s", error.what());
                    }
                    if (!texture) {
                        fallBack(qv_errorWithCode(QVErrorCodeImageDecodingFailed,
                                                  failure.empty() ? "The photo could not be uploaded" : failure));
                        return;
                    }
                    completion(std::move(texture));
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

// ---- Swapping ----

void QVCollageProcessor::beginSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell,
                                                       pf::Point location) {
    MVAssert(!isInSwitchingPositionsState_, "!self.isInSwitchingPositionsState");
    if (!cell || cell->isBlank()) return;
    setSelectedImageModel(cell);
    switchingImageModel_ = cell->copy();
    isInSwitchingPositionsState_ = true;
    cell->setIsInSwitchingPositionsState(true);
    const cv::Size2d size = cell->imageTexture()->size();
    const double scaling = std::max(collageMaxDimension_ * kSwitchingImageLongSideFraction /
                                        std::max(size.width, size.height),
                                    kMinSelectedImageScaling);
    const pf::Point center = centerOfModel(*cell);
    cell->setScaling(scaling);
    cell->setRotation(cell->defaultRotation());
    cell->setTranslationFromCenter({location.x - center.x, location.y - center.y});
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::endSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell) {
    MVParameterAssert(cell == selectedImageModel_, "transformedImageModel == self.selectedImageModel");
    if (!isInSwitchingPositionsState_) return;
    const pf::Point point = addPoints(centerOfModel(*cell), cell->translationFromCenter());
    auto target = imageModelCenterContainedIn(point);
    if (!target || target == cell) {
        abortSwitchingPositionOfImage();
        return;
    }
    auto texture = cell->imageTexture();
    auto asset = cell->imageAsset();
    if (target->isBlank())
        cell->resetToBlankWithContainingQuad(cell->containingQuad());
    else
        cell->replaceImageTexture(target->imageTexture(), target->imageAsset());
    target->replaceImageTexture(texture, asset);
    isInSwitchingPositionsState_ = false;
    cell->setIsInSwitchingPositionsState(false);
    switchingImageModel_ = nullptr;
    framedCollageUnderDrag_ = nullptr;
    setSelectedImageModel(target);
    shouldUpdateGrid_ = true;
}

void QVCollageProcessor::abortSwitchingPositionOfImage() {
    if (!isInSwitchingPositionsState_) return;
    if (selectedImageModel_ && switchingImageModel_) {
        selectedImageModel_->setTranslationFromCenter(switchingImageModel_->translationFromCenter());
        selectedImageModel_->setScaling(switchingImageModel_->scaling());
        selectedImageModel_->setRotation(switchingImageModel_->rotation());
        selectedImageModel_->setIsInSwitchingPositionsState(false);
        updateProcessorToSelectedImageModelProperties();
    }
    isInSwitchingPositionsState_ = false;
    switchingImageModel_ = nullptr;
    framedCollageUnderDrag_ = nullptr;
    shouldUpdateGrid_ = true;
}

// ---- Textures and masks ----

void QVCollageProcessor::setOutputTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("outputTexture", [&] { outputTexture_ = std::move(texture); });
}

void QVCollageProcessor::resetOutputTexturesWithSize(pf::Size size) {
    auto output = MVTexture::textureWithSize(cv::Size2d(size.width, size.height), inputTexture_->pixelFormat(), true);
    collageImagesTexture_ = MVTexture::textureWithPropertiesOf(*output);
    placedImageTexture_ = MVTexture::textureWithPropertiesOf(*output);
    setOutputTexture(std::move(output));
    frameProcessorNeedsRebuild_ = true;
}

void QVCollageProcessor::createCollageMaskProcessorWithSize(pf::Size size) {
    maskTexture_ = MVTexture::byteRedTextureWithSize(cv::Size2d(size.width, size.height));
    std::vector<std::shared_ptr<const MVQuad>> quads;
    for (const auto& cell : cells()) quads.push_back(cell->containingQuad());
    collageMaskProcessor_ = std::make_shared<QVCollageMaskProcessor>(maskTexture_, std::move(quads));
    resetOutputTexturesWithSize(size);
}

void QVCollageProcessor::updateCollageImageMaskBlankImages() {
    double opacity = isInSwitchingPositionsState_ ? kBlankCellOpacity : 1.0;
    if (shouldShowBlankCells_ && !shouldRenderFullResImages_ && !isRenderingFinalOutput_) opacity = kBlankCellOpacity;
    // Setting a value marks the separator mask for drawing: only a change does.
    if (collageMaskProcessor_->blankOpacity() != opacity) collageMaskProcessor_->setBlankOpacity(opacity);
    const auto current = cells();
    for (std::size_t i = 0; i < current.size(); ++i) collageMaskProcessor_->setImageQuadAsBlank(current[i]->isBlank(), i);
}

void QVCollageProcessor::processCollageMaskProcessor() {
    updateCollageImageMaskBlankImages();
    // A drag frame changes none of these, so it draws neither mask.
    if (collageMaskProcessor_->separatorCornerRoundness() != separatorCornerRoundness())
        collageMaskProcessor_->setSeparatorCornerRoundness(separatorCornerRoundness());
    const double width = separatorWidth() * collageSeparatorWidthFactor();
    if (collageMaskProcessor_->separatorWidth() != width) collageMaskProcessor_->setSeparatorWidth(width);
    collageMaskProcessor_->process();
}

// ---- Rendering ----

void QVCollageProcessor::continueOnNextTurn(std::function<void(QVCollageProcessor&)> step) {
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf, step = std::move(step)] {
        auto self = weakSelf.lock();
        if (!self) return;
        try {
            step(*self);
        } catch (const std::exception& error) {
            MVLogError("The collage render stopped: %s", error.what());
        }
    });
}

void QVCollageProcessor::preprocessWithCompletion(std::function<void()> completion) {
    if (shouldUpdateGrid_) updateCollageWithAspectRatio();
    if (shouldRenderFullResImages_ && shouldUpdateGrid_) {
        // The masks at full size, then the cells, each on its own turn of the run loop.
        continueOnNextTurn([completion](QVCollageProcessor& self) {
            self.processCollageMaskProcessor();
            self.continueOnNextTurn([completion](QVCollageProcessor& self) {
                std::weak_ptr<QVCollageProcessor> weakSelf =
                    std::static_pointer_cast<QVCollageProcessor>(self.shared_from_this());
                self.renderAllImagesOnImagesTextureWithCompletion([weakSelf, completion] {
                    // The frame pass and the copy of the result come on a turn of their own.
                    if (auto self = weakSelf.lock())
                        self->continueOnNextTurn([completion](QVCollageProcessor& self) {
                            self.preprocessFinalizeWithCompletion(completion);
                        });
                });
            });
        });
        return;
    }
    processCollageMaskProcessor();
    if (shouldUpdateGrid_) {
        std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
        renderAllImagesOnImagesTextureWithCompletion([weakSelf, completion] {
            if (auto self = weakSelf.lock()) self->preprocessFinalizeWithCompletion(completion);
        });
        return;
    }
    if (shouldRenderSelectedImage_) renderSelectedImageOnImagesTexture();
    preprocessFinalizeWithCompletion(completion);
}

void QVCollageProcessor::preprocessFinalizeWithCompletion(const std::function<void()>& completion) {
    updateFrameProcessor();
    shouldUpdateGrid_ = false;
    shouldRenderSelectedImage_ = false;
    if (completion) completion();
}

void QVCollageProcessor::renderAllImagesOnImagesTextureWithCompletion(std::function<void()> completion) {
    // Every cell is drawn at its current placement, the dragged photo's own one too.
    switchingCellComposed_ = false;
    // The cells are composed in place in the images texture, each over its own bounds.
    collageImagesTexture_->clearWithColor(backgroundColor());
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    processSingleImageProcessorWithImageModelIndex(0, 0, [weakSelf, completion] {
        if (!weakSelf.lock()) return;
        if (completion) completion();
    });
}

void QVCollageProcessor::processSingleImageProcessorWithImageModelIndex(std::size_t index, std::size_t renderedImages,
                                                                        std::function<void()> completion) {
    const auto cell = cellAt(index);
    if (!cell) {
        completion();
        return;
    }
    if (cell->isBlank()) {
        processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages, std::move(completion));
        return;
    }
    if (!shouldRenderFullResImages_) {
        composeCell(cell, cell->imageTexture());
        processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages + 1, std::move(completion));
        return;
    }
    MVAssert(shouldRenderFullResImages_, "self.shouldRenderFullResImages");
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    loadImageAssetForImageModel(cell, [weakSelf, cell, index, renderedImages,
                                       completion](std::shared_ptr<MVTexture> texture) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The photo's upload took this turn; the cell is composed on the next.
        const std::uint64_t load = self->loadNumber_;
        self->continueOnNextTurn([cell, index, renderedImages, completion, texture, load](QVCollageProcessor& self) {
            // A newer load has started over: this render's chain ends here.
            if (self.loadNumber_ != load || !self.shouldRenderFullResImages_) return;
            self.composeCell(cell, texture);
            self.processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages + 1, completion);
        });
    });
}

cv::Rect2d QVCollageProcessor::cellBounds(const QVCollageImageModel& cell) const {
    const pf::Rect r = cell.containingQuad()->boundingRect();
    const cv::Size2d size = collageImagesTexture_->size();
    const double x0 = std::max(0.0, std::floor(r.origin.x) - 1), y0 = std::max(0.0, std::floor(r.origin.y) - 1);
    const double x1 = std::min(size.width, std::ceil(r.origin.x + r.size.width) + 1);
    const double y1 = std::min(size.height, std::ceil(r.origin.y + r.size.height) + 1);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

void QVCollageProcessor::composeCell(const std::shared_ptr<QVCollageImageModel>& cell,
                                     const std::shared_ptr<MVTexture>& imageTexture) {
    const auto& input = collageImagesTexture_;
    const auto& output = outputTexture_;
    std::shared_ptr<QVCollageImageModel> positioned = cell;
    double alpha = 0;
    if (isInSwitchingPositionsState_ && cell == switchingImageModel_) {
        positioned = selectedImageModel_;
        alpha = kSwitchingImageAlpha;
    }
    const std::size_t index = indexOfCell(positioned.get());
    if (index == static_cast<std::size_t>(-1)) {
        MVLogError("Model not found for index: %lu, modeForIndex: %p number of objects: %lu, inSwitchingState: %d, "
                   "selectedImageModel: %p",
                   static_cast<unsigned long>(index), static_cast<const void*>(positioned.get()),
                   static_cast<unsigned long>(numberOfCollageImages()), isInSwitchingPositionsState_ ? 1 : 0,
                   static_cast<const void*>(selectedImageModel_.get()));
        MVParameterAssert(false, "index != NSNotFound");
    }
    collageSingleImageProcessor_ = std::make_shared<QVCollageSingleImageProcessor>(
        input, imageTexture, static_cast<double>(index) * collageMaskProcessor_->imageMappingKey(),
        kImageMappingKeyValidator, collageMaskProcessor_->mappingTexture(), output, placedImageTexture_);

    double scaling = cell->scaling();
    pf::Point translation = addPoints(originForImageModel(*cell), cell->translationFromCenter());
    if (shouldRenderFullResImages_) {
        const double ratio = imageTexture->size().width / cell->imageTexture()->size().width;
        if (ratio > 0) {
            scaling /= ratio;
            const pf::Point center = centerOfModel(*cell);
            const cv::Size2d size = imageTexture->size();
            translation = addPoints({center.x - size.width / 2, center.y - size.height / 2},
                                    cell->translationFromCenter());
        }
    }
    const MVVector4 background = backgroundColor();
    collageSingleImageProcessor_->setImageTranslation(translation);
    collageSingleImageProcessor_->setImageRotation(cell->rotation());
    collageSingleImageProcessor_->setImageScaling(scaling);
    collageSingleImageProcessor_->setBackgroundColor(MVVector3{background.x, background.y, background.z});
    collageSingleImageProcessor_->setAlpha(alpha);
    // The cell's key matches only inside its own quad (the positioned cell's while dragging).
    const cv::Rect2d bounds = cellBounds(*positioned);
    if (!(bounds.width > 0 && bounds.height > 0)) return;
    collageSingleImageProcessor_->processInRect(bounds);
    const auto region = MVRotatedRect::rect(pf::Rect::make(bounds.x, bounds.y, bounds.width, bounds.height));
    MVRectCopyProcessor back(output, input);
    back.setInputRect(region);
    back.setOutputRect(region);
    back.process();
}

void QVCollageProcessor::renderSelectedImageOnImagesTexture() {
    const auto cell = isInSwitchingPositionsState_ ? switchingImageModel_ : selectedImageModel_;
    if (!cell) return;
    // A drag moves only the photo drawn on top: its own cell keeps the look of the drag's start.
    if (isInSwitchingPositionsState_ && switchingCellComposed_) return;
    composeCell(cell, cell->imageTexture());
    switchingCellComposed_ = isInSwitchingPositionsState_;
}

void QVCollageProcessor::updateFrameProcessor() {
    if (frameProcessorNeedsRebuild_ || !frameProcessor_) {
        frameProcessor_ = std::make_shared<QVFrameBaseProcessor>(collageImagesTexture_, outputTexture_);
        // The mask changes only with the grid, when the frame processor is made anew.
        frameProcessor_->setCustomFrameMask(maskTexture_);
        frameProcessorNeedsRebuild_ = false;
    }
    frameProcessor_->setPatternModelName(patternModelName_);
    frameProcessor_->setPatternRotations(patternRotations());
    frameProcessor_->setColor(color());
}

void QVCollageProcessor::process() {
    preprocess();
    postprocess();
}

void QVCollageProcessor::postprocess() {
    if (isInSwitchingPositionsState_)
        drawFramedCollageUnderDrag();
    else
        frameProcessor_->process();
    if (nextSelectedImageModel_) {
        auto next = std::move(nextSelectedImageModel_);
        nextSelectedImageModel_ = nullptr;
        if (indexOfCell(next.get()) != static_cast<std::size_t>(-1)) setSelectedImageModel(next);
    }
    updateDelegateOnSelectedImageModelReady();
    if (isInSwitchingPositionsState_) drawSwitchingImage();
}

void QVCollageProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    postprocessToFrameBufferWithSize(size, outputRect);
}

void QVCollageProcessor::postprocessToFrameBufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    if (!isInSwitchingPositionsState_) {
        frameProcessor_->processToFramebufferWithSize(size, outputRect);
        return;
    }
    drawFramedCollageUnderDrag();
    updateDelegateOnSelectedImageModelReady();
    drawSwitchingImage();
    MVRectCopyProcessor(outputTexture_, outputTexture_).processToFramebufferWithSize(size, outputRect);
}

std::string QVCollageProcessor::framedCollageSignature() const {
    char pointers[64];
    std::snprintf(pointers, sizeof pointers, "%p %p ", static_cast<const void*>(frameProcessor_.get()),
                  static_cast<const void*>(outputTexture_.get()));
    const MVVector3 c = color();
    char parameters[128];
    std::snprintf(parameters, sizeof parameters, "%a %a %a %llu ", c.x, c.y, c.z,
                  static_cast<unsigned long long>(patternRotations()));
    return std::string(pointers) + parameters + patternModelName_ + "|" + collageImagesTexture_->generationID() + "|" +
           maskTexture_->generationID();
}

void QVCollageProcessor::drawFramedCollageUnderDrag() {
    const std::string signature = framedCollageSignature();
    const bool kept = framedCollageUnderDrag_ && signature == framedCollageUnderDragSignature_ &&
                      outputTexture_->generationID() == outputGenerationAfterDragFrame_;
    if (!kept) {
        frameProcessor_->process();
        if (!framedCollageUnderDrag_ || framedCollageUnderDrag_->size() != outputTexture_->size() ||
            !(framedCollageUnderDrag_->pixelFormat() == outputTexture_->pixelFormat()))
            framedCollageUnderDrag_ = MVTexture::textureWithPropertiesOf(*outputTexture_);
        outputTexture_->cloneTo(framedCollageUnderDrag_);
        framedCollageUnderDragSignature_ = signature;
    } else if (!switchingImageCoverage_.empty()) {
        const auto covered = MVRotatedRect::rect(pf::Rect::make(switchingImageCoverage_.x, switchingImageCoverage_.y,
                                                                switchingImageCoverage_.width,
                                                                switchingImageCoverage_.height));
        MVRectCopyProcessor restore(framedCollageUnderDrag_, outputTexture_);
        restore.setInputRect(covered);
        restore.setOutputRect(covered);
        restore.process();
    }
}

void QVCollageProcessor::drawSwitchingImage() {
    switchingImageCoverage_ = cv::Rect();
    if (!selectedImageModel_) return;
    const auto& texture = selectedImageModel_->imageTexture();
    const cv::Size2d size = texture->size();
    MVRectCopyProcessor copy(texture, outputTexture_);
    const auto rect = MVRotatedRect::rectWithSize(
        pf::Size{size.width, size.height},
        addPoints(originForImageModel(*selectedImageModel_), selectedImageModel_->translationFromCenter()),
        selectedImageModel_->scaling(), 0);
    copy.setOutputRect(rect);
    copy.process();
    // Every pixel the photo may have touched, in whole pixels, one more on each side.
    const pf::Rect& r = rect->rect();
    const cv::Size2d output = outputTexture_->size();
    const cv::Rect drawn(cv::Point(int(std::floor(r.origin.x)) - 1, int(std::floor(r.origin.y)) - 1),
                         cv::Point(int(std::ceil(r.origin.x + r.size.width)) + 1,
                                   int(std::ceil(r.origin.y + r.size.height)) + 1));
    switchingImageCoverage_ = drawn & cv::Rect(0, 0, int(output.width), int(output.height));
    outputGenerationAfterDragFrame_ = outputTexture_->generationID();
}

void QVCollageProcessor::updateDelegateOnSelectedImageModelReady() {
    auto delegate = delegate_.lock();
    if (delegate && selectedImageModel_) delegate->selectedImageModelReady(selectedImageModel_);
}

std::shared_ptr<MVTexture> QVCollageProcessor::finalOutputTexture() {
    abortSwitchingPositionOfImage();
    isRenderingFinalOutput_ = true;
    process();
    isRenderingFinalOutput_ = false;
    auto result = outputTexture_->clone();
    return result;
}

void QVCollageProcessor::processFullResWithCollageMaxDimension(double collageMaxDimension,
                                                               TextureCompletion completion) {
    MVParameterAssert(collageMaxDimension > 0, "collageMaxDimension > 0");
    setIsReady(false);
    shouldRenderFullResImages_ = true;
    abortSwitchingPositionOfImage();

    // The user's placements and the cells' quads, restored exactly when the render is done.
    struct Placement {
        std::shared_ptr<QVCollageImageModel> cell;
        pf::Point translation;
        double scaling;
        std::shared_ptr<const MVQuad> quad;
    };
    std::vector<Placement> saved;
    const double workingDimension = collageMaxDimension_;
    const double f = collageMaxDimension / workingDimension;
    for (const auto& cell : cells()) {
        saved.push_back({cell, cell->translationFromCenter(), cell->scaling(), cell->containingQuad()});
        const pf::Point t = cell->translationFromCenter();
        cell->setTranslationFromCenter({t.x * f, t.y * f});
        cell->setScaling(cell->scaling() * f);
    }
    collageMaxDimension_ = collageMaxDimension;
    // The grid update that starts the render makes the output textures at the full size.
    shouldUpdateGrid_ = true;

    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    preprocessWithCompletion([weakSelf, saved, workingDimension, completion] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->frameProcessor_->process();
        auto result = self->outputTexture_->clone();
        self->shouldRenderFullResImages_ = false;
        // The working state and the completion on the next turn.
        self->continueOnNextTurn([saved, workingDimension, completion, result](QVCollageProcessor& self) {
            for (const auto& placement : saved) {
                placement.cell->setTranslationFromCenter(placement.translation);
                placement.cell->setScaling(placement.scaling);
                placement.cell->setContainingQuad(placement.quad);
            }
            self.updateProcessorToSelectedImageModelProperties();
            self.collageMaxDimension_ = workingDimension;
            self.resetOutputTexturesWithSize(pf::Size{workingDimension, workingDimension});
            self.shouldUpdateGrid_ = true;
            if (completion) completion(result);
            self.setIsReady(true);
        });
    });
}
