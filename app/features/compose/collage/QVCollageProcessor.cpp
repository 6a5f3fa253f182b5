/*
 * Keeps a fixed pool of cells and an ordered list, held by the objects handler, of those now in
 * the collage; a cell's place in that list is its place in the grid. Setters check their value,
 * store it and raise flags such as shouldUpdateGrid_ and shouldRenderSelectedImage_ instead of
 * rendering. The layout path computes the collage size, gives the cells their quads and then
 * creates the mask processor for them. The selected cell's rotation, scaling and translation are
 * mirrored in the processor, and selecting or replacing a cell brings the mirror back in step.
 */
#include "app/features/compose/collage/QVCollageProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/compose/collage/QVCollageFullResolutionRender.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/runtime/ValidatedSetting.h"

// The collage's model: its input model and grid, the pool of cells and their places in the
// collage, and the selected cell. Its photos and the rendering are in the QVCollageProcessor*.cpp
// files beside this one.

namespace {

// Share of the shortest cell edge that the separator width factor takes: an edge of 400 gives 50.
constexpr double kCollageSeparatorWidthScale = 0.125;

}  // namespace

QVCollageProcessor::QVCollageProcessor(std::shared_ptr<MVTexture> input, double collageMaxDimension) {
    MVParameterAssert(input, "input");
    MVParameterAssert(collageMaxDimension > 0, "collageMaxDimension > 0");
    inputTexture_ = std::move(input);
    collageMaxDimension_ = collageMaxDimension;
    objectsHandler_ = std::make_shared<QVCollageProcessorObjectsHandler>();
    fullResolutionRender_ = std::make_unique<QVCollageFullResolutionRender>(*this);
    // A grid set by name that cannot be used is refused with its cause, not taken as set.
    pf::validateWhenSetByName(objectClass(), "grid");
    isReady_ = true;
    // The pool and collageMaxDimension_ are ready before the input model is reset, because setting
    // a grid takes cells from the pool and scales their quads by that dimension.
    createImageModelsPool();
    resetOutputTexturesWithSize(pf::Size{collageMaxDimension_, collageMaxDimension_});
    resetInputModel();
}

QVCollageProcessor::~QVCollageProcessor() {
    // A photo request still running must not outlive the processor that started it.
    if (imageRequestOperation_) imageRequestOperation_->cancel();
}

void QVCollageProcessor::describe(pf::ClassDescription<QVCollageProcessor>&) {}

// Runs on demand and not in the constructor: weak_from_this() is empty until a shared pointer owns
// the object. A call that comes too early finds no object, sets nothing, and leaves the binding to
// the next call.
void QVCollageProcessor::bindReplacementDelegate() const {
    if (objectsHandler_->imageModelReplacementDelegate()) return;
    auto self = std::const_pointer_cast<pf::Object>(weak_from_this().lock());
    if (auto delegate = std::dynamic_pointer_cast<QVCollageImageModelReplacementDelegate>(self))
        objectsHandler_->setImageModelReplacementDelegate(delegate);
}

std::shared_ptr<QVProcessorObjectsHandler> QVCollageProcessor::objectsHandler() const {
    // Whoever obtains the handler here may replace cells through it, so the delegate is bound
    // first.
    bindReplacementDelegate();
    return objectsHandler_;
}

// ---- Input model ----

void QVCollageProcessor::setSelectedImageAsset(std::shared_ptr<pf::Object> asset) {
    // Null passes and clears the asset. The parameter is a plain pf::Object, so the type is tested
    // here, and a wrong one leaves the current asset in place.
    if (asset && !dynamic_cast<const QVAsset*>(asset.get())) {
        MVLogError("Collage: the stored selected photo is not an asset; ignored");
        return;
    }
    changeValue("selectedImageAsset", [&] { selectedImageAsset_ = std::move(asset); });
}

std::shared_ptr<QVCollageGridModel> QVCollageProcessor::defaultGrid() const {
    return std::make_shared<QVCollageGridModel>();
}

// Shared by setGrid and validateInputModel, so a stored grid and one set directly meet the same
// rules. The null test comes first because the other tests read the grid.
pf::Status QVCollageProcessor::validateGrid(const std::shared_ptr<QVCollageGridModel>& grid) {
    auto refuse = [](const std::string& why) {
        return pf::Status(qv_errorWithCode(QVErrorCodeInvalidData, "The collage grid " + why));
    };
    if (!grid) return refuse("is missing");
    const auto& quads = grid->normalizedContainingQuads();
    if (quads.empty()) return refuse("has no cells");
    // The pool has exactly this many cells, and resetImageModelsToGrid takes one for each quad; a
    // larger grid would run past its end.
    if (quads.size() > kMaxNumberOfCollageImages)
        return refuse("has " + std::to_string(quads.size()) + " cells, more than the " +
                      std::to_string(kMaxNumberOfCollageImages) + " a collage holds");
    // A null quad is refused with the same message, and cells are counted from 0 in it.
    for (std::size_t i = 0; i < quads.size(); ++i)
        if (!quads[i] || quads[i]->isSelfIntersecting()) return refuse("cell " + std::to_string(i) + " crosses itself");
    return {};
}

void QVCollageProcessor::setGrid(std::shared_ptr<QVCollageGridModel> grid) {
    if (auto valid = validateGrid(grid); !valid) {
        MVLogError("Collage: %s; keeping the current grid", qv_errorCauseDescription(valid.error()).c_str());
        return;
    }
    // An equal grid changes nothing, so the cells keep their quads and no new layout is asked for.
    if (grid_ && grid_->isEqual(*grid)) return;
    changeValue("grid", [&] { grid_ = std::move(grid); });
    // No ratio is passed, so the quads are those of the square collage; updateGridWithAspectRatio
    // later fits them to the real sides.
    resetImageModelsToGrid();
    const auto current = cells();
    // A smaller grid may have dropped the selected cell. selectedImageModelIndex() asserts that
    // the selection is in the collage, so the first cell takes over.
    if (!selectedImageModel_ || std::find(current.begin(), current.end(), selectedImageModel_) == current.end())
        if (!current.empty()) setSelectedImageModel(current.front());
    shouldUpdateGrid_ = true;
}

void QVCollageProcessor::setAspectRatio(QVAspectRatio aspectRatio) {
    changeValue("aspectRatio", [&] { aspectRatio_ = aspectRatio; });
    // Only marks the layout as out of date; the new ratio reaches the cells through
    // updateGridWithAspectRatio.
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

// Demands exactly the class's own keys, each with a usable value, and sets nothing itself. The
// first problem found ends the check and names its key in the error.
pf::Status QVCollageProcessor::validateInputModel(const pf::Dictionary& model) const {
    auto refuse = [](const std::string& key, const std::string& why) {
        return pf::Status(qv_errorWithCode(QVErrorCodeInvalidData, "The stored " + key + " " + why));
    };
    const MVKeySet& keys = classSerializableKeyPaths();
    // Unknown keys are looked for first; the loop after this one finds the missing ones. Together
    // they make the two key sets equal.
    for (const auto& [key, value] : model)
        if (!key.isString() || std::find(keys.begin(), keys.end(), key.string()) == keys.end())
            return refuse("settings", "hold the key " + key.description() + ", which a collage has not");
    for (const std::string& key : keys) {
        const pf::Value* stored = model.find(pf::Value(key));
        if (!stored) return refuse("settings", "lack the key " + key);
        // A stored null becomes an empty value, and validateValueForKey decides whether the key
        // may go without one.
        const pf::Value value = stored->isNull() ? pf::Value() : *stored;
        if (auto valid = validateValueForKey(value, key); !valid)
            return refuse(key, "cannot be used: " + qv_errorCauseDescription(valid.error()));
        // Grid and pattern are checked here with the rules of their setters. Those setters log a
        // bad value and keep the old one, which would leave a model applied only in part.
        if (key == "grid") {
            if (auto valid = validateGrid(value.objectAs<QVCollageGridModel>()); !valid)
                return refuse(key, "cannot be used: " + qv_errorCauseDescription(valid.error()));
        } else if (key == "patternModelName") {
            const std::string* name = value.asString();
            if (!name || name->empty() || !QVPatternModels::entryForPatternName(*name))
                return refuse(key, "\"" + (name ? *name : value.description()) + "\" names no pattern");
        } else if (key == "aspectRatio") {
            // The value must be a ratio that has a name; arbitrary numbers are refused.
            auto ratio = value.structValue<QVAspectRatio>();
            if (!ratio || !ratio->name()) return refuse(key, value.description() + " names no aspect ratio");
        }
    }
    return {};
}

void QVCollageProcessor::setInputModel(const pf::Dictionary& model) {
    // All or nothing: the base class sees the model only after every key has passed, so a refused
    // model leaves the current settings whole.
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
    // The same orientation again must not trigger a new layout.
    if (inverseRatio == inverseRatio_) return;
    changeValue("inverseRatio", [&] { inverseRatio_ = inverseRatio; });
    shouldUpdateGrid_ = true;
}

// ---- The selected cell's placement ----

void QVCollageProcessor::setSelectedImageRotation(double rotation) {
    // NaN and infinities fail here, before they can reach the mirror or the cell.
    MVParameterAssert(std::isfinite(rotation), "selectedImageRotation is finite");
    selectedImageRotation_ = rotation;
    // Without a selected cell only the mirror takes the value; the next selection overwrites it
    // with that cell's own.
    if (selectedImageModel_) selectedImageModel_->setRotation(rotation);
    shouldRenderSelectedImage_ = true;
}

void QVCollageProcessor::setSelectedImageScaling(double scaling) {
    // NaN fails this comparison too, so it is refused along with values below the floor.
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
    // Writes the members directly. The setters would write back into the cell and lift a scaling
    // below the floor up to it.
    selectedImageRotation_ = selectedImageModel_->rotation();
    selectedImageTranslationFromCenter_ = selectedImageModel_->translationFromCenter();
    // A cell's own scaling may lie below the floor (a large photo in a small cell): the mirror
    // takes the floor and the cell keeps what it has.
    selectedImageScaling_ = std::max(selectedImageModel_->scaling(), kMinSelectedImageScaling);
}

// ---- Cells ----

void QVCollageProcessor::createImageModelsPool() {
    // Each cell gets its own copy of the unit quad, a placeholder until resetImageModelsToGrid
    // assigns the real one.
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

// Objects of other types in the handler are left out, and the order of the rest is kept.
std::vector<std::shared_ptr<QVCollageImageModel>> QVCollageProcessor::cells() const {
    std::vector<std::shared_ptr<QVCollageImageModel>> result;
    for (const auto& object : objectsHandler_->objects())
        if (auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object)) result.push_back(cell);
    return result;
}

// Null means either an index past the end or an object there that is not a cell.
std::shared_ptr<QVCollageImageModel> QVCollageProcessor::cellAt(std::size_t index) const {
    const auto objects = objectsHandler_->objects();
    if (index >= objects.size()) return nullptr;
    return std::dynamic_pointer_cast<QVCollageImageModel>(objects[index]);
}

// Compares by identity, not by content, and returns the largest size_t when the cell is not in the
// collage; callers compare with that same cast of -1.
std::size_t QVCollageProcessor::indexOfCell(const QVCollageImageModel* cell) const {
    const auto objects = objectsHandler_->objects();
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == static_cast<const pf::Object*>(cell)) return i;
    return static_cast<std::size_t>(-1);
}

std::size_t QVCollageProcessor::numberOfCollageImages() const {
    return objectsHandler_->count();
}

// Counts the whole pool, including cells outside the grid, while numberOfNonBlankCollageImages()
// looks only at those in the collage. The two need not add up to either total.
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

// Brings the handler's list to one cell per quad and hands out the quads by position. Needs a grid
// to be set; without a ratio the quads stay those of the square collage.
void QVCollageProcessor::resetImageModelsToGrid(std::optional<double> ratioOfSides) {
    auto quads = grid_->containingQuadsWithCollageDimension(collageMaxDimension_, gridRotations());
    MVAssert(quads.size() <= kMaxNumberOfCollageImages, "containingQuads.count <= kMaxNumberOfCollageImages");
    // Each cell goes to its final quad in one move: a cell whose quad stays keeps its photo's
    // placement (a pinch, a restored step), which a detour through the square grid would reset.
    if (ratioOfSides)
        for (auto& quad : quads) quad = quadAdaptedToAspectRatio(*quad, *ratioOfSides);
    // Shrinking comes before the quads are handed out, because it may move filled cells forward;
    // `current` is read only afterwards and so has the final order.
    handleDecreasedNumberOfGridImages(quads.size());
    // Cells may reset their photo's placement for a new quad, except while
    // shouldRenderFullResImages_ is set.
    const bool reset = !shouldRenderFullResImages_;
    auto current = cells();
    for (std::size_t k = 0; k < std::min(quads.size(), current.size()); ++k)
        current[k]->setContainingQuad(quads[k], reset);
    // A growing grid takes the pool cell whose index equals the new place. This relies on the
    // first current.size() pool entries being the ones already in the collage.
    for (std::size_t c = current.size(); c < quads.size(); ++c) {
        const auto& cell = objectsPool_[c];
        cell->setContainingQuad(quads[c], reset);
        objectsHandler_->addObject(cell);
    }
}

// Before the list is cut to `count`, filled cells are moved ahead of blank ones, so that photos
// are dropped only when they outnumber the places left.
void QVCollageProcessor::handleDecreasedNumberOfGridImages(std::size_t count) {
    const std::size_t c = numberOfCollageImages();
    if (count >= c) return;
    bindReplacementDelegate();
    const std::size_t h = numberOfBlankCollageImagesInPool();
    for (std::size_t i = 0; i < objectsPool_.size(); ++i) {
        // Pool size less h is the number of filled cells, and only slots below it should be
        // filled. With 9 cells of which 7 are blank, only slots 0 and 1 are looked at, and each is
        // treated only if blank.
        if (!objectsPool_[i]->isBlank() || objectsPool_.size() - i <= h) continue;
        for (std::size_t j = i + 1; j < c; ++j) {
            if (objectsPool_[j]->isBlank()) continue;
            // Both cells are held by value, not by reference into the pool, because
            // replaceImageModel overwrites pool slots.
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
    // A ratio and its reciprocal give the same short side: with d = 1000, both 4/3 and 3/4 give
    // 750. Only inverseRatio_ decides whether that is the width or the height. Rounding up keeps
    // the side a whole number of pixels.
    const double shortSide = std::ceil(std::min(d * r, d / r));
    return inverseRatio_ ? pf::Size{shortSide, d} : pf::Size{d, shortSide};
}

std::shared_ptr<MVQuad> QVCollageProcessor::quadAdaptedToAspectRatio(const MVQuad& quad, double ratioOfSides) const {
    // One axis is squeezed and the other kept. For a 1000 × 750 collage the ratio of sides is
    // 1.333, so y is multiplied by 0.75 and the corner (1000, 1000) moves to (1000, 750); for 750
    // × 1000, x is multiplied instead.
    const double ratio = inverseRatio_ ? ratioOfSides : 1 / ratioOfSides;
    const MVQuadCorners& current = quad.corners();
    MVQuadCorners corners = current;
    for (std::size_t i = 0; i < 4; ++i) {
        const pf::Point scaled{current[i].x * ratio, current[i].y * ratio};
        corners[i] = inverseRatio_ ? pf::Point{scaled.x, current[i].y} : pf::Point{current[i].x, scaled.y};
    }
    return std::make_shared<MVQuad>(corners);
}

pf::Size QVCollageProcessor::updateGridWithAspectRatio() {
    const pf::Size size = calculateCollageSizeWithAspectRatio();
    // The limit can be asked only of a current GL context; without one the check is skipped.
    if (auto context = MVGLContext::currentContext())
        MVAssert(std::max(size.width, size.height) <= context->maxTextureSize(),
                 "std::max(calculatedCollageSizeWithAspectRatio) <= [MVGLContext currentContext].maxTextureSize");
    // Uses the rounded size, not aspectRatio_: at 16:9 and d = 1000 the short side is 562.5
    // rounded up to 563, and the cells then fill all 563 pixels.
    resetImageModelsToGrid(size.width / size.height);
    return size;
}

void QVCollageProcessor::updateCollageWithAspectRatio() {
    // The grid is laid out first, since a mask processor keeps the quads it was built with and
    // cannot follow a later layout.
    createCollageMaskProcessorWithSize(updateGridWithAspectRatio());
}

double QVCollageProcessor::minCollageCellDimension() const {
    const auto current = cells();
    // An empty collage has no smallest edge, and the loop would return the largest double as if it
    // were one.
    MVAssert(!current.empty(), "self.objectsHandler.objects.count");
    double smallest = std::numeric_limits<double>::max();
    for (const auto& cell : current) smallest = std::min(smallest, cell->containingQuad()->minimalEdgeLength());
    return smallest;
}

double QVCollageProcessor::collageSeparatorWidthFactor() const {
    return minCollageCellDimension() * kCollageSeparatorWidthScale;
}

// The middle of the bounding rectangle, which for a slanted cell need not be the centre of its
// area.
pf::Point QVCollageProcessor::centerOfModel(const QVCollageImageModel& cell) const {
    const pf::Rect bounds = cell.containingQuad()->boundingRect();
    return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
}

pf::Point QVCollageProcessor::originForImageModel(const QVCollageImageModel& cell) const {
    const pf::Point center = centerOfModel(cell);
    const cv::Size2d size = cell.imageTexture()->size();
    // The photo is centred on the cell, so one larger than the cell starts outside it: a centre at
    // x = 100 and a texture 300 wide give -50.
    return {center.x - size.width / 2, center.y - size.height / 2};
}

std::shared_ptr<QVCollageImageModel> QVCollageProcessor::imageModelCenterContainedIn(pf::Point point) const {
    // Tests the full quads, not the tight ones, so a point on a separator can still hit a cell. If
    // several contain the point, the first in grid order wins.
    for (const auto& cell : cells())
        if (cell->containingQuad()->containsPoint(point)) return cell;
    return nullptr;
}

// ---- Selection ----

void QVCollageProcessor::setSelectedImageModel(const std::shared_ptr<QVCollageImageModel>& cell) {
    // The cell must be in the collage; being in the pool is not enough.
    MVParameterAssert(cell && indexOfCell(cell.get()) != static_cast<std::size_t>(-1),
                      "[self.objectsHandler.objects indexOfObject:selectedImageModel] != NSNotFound");
    // Set first, because updateProcessorToSelectedImageModelProperties() reads the placement from
    // this member.
    selectedImageModel_ = cell;
    setSelectedImageAsset(cell->imageAsset());
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

std::size_t QVCollageProcessor::selectedImageModelIndex() const {
    const std::size_t index = indexOfCell(selectedImageModel_.get());
    // Also fails when nothing is selected, so the callers here test selectedImageModel_
    // beforehand.
    MVAssert(index != static_cast<std::size_t>(-1), "index != NSNotFound");
    return index;
}

void QVCollageProcessor::selectNextCell(bool wantBlank) {
    nextSelectedImageModel_ = nullptr;
    const auto current = cells();
    if (current.empty() || !selectedImageModel_) return;
    const std::size_t start = selectedImageModelIndex();
    // Starts behind the selected cell and wraps round: with 4 cells and number 2 selected the
    // order is 3, 0, 1, 2. The selected cell comes last, so it is chosen only if no other matches;
    // with no match the next cell stays null.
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
    // The mask processor may still hold the quads of an earlier, smaller grid, in which a newly
    // added cell has no place yet.
    if (index >= collageMaskProcessor_->imageQuads().size()) return nullptr;
    return collageMaskProcessor_->tightImageQuadPathForIndex(index);
}

double QVCollageProcessor::tightContainingQuadRadiusForSelectedImageModel() const {
    if (!collageMaskProcessor_ || !selectedImageModel_) return 0;
    const std::size_t index = selectedImageModelIndex();
    // The same guard as for the quad, so a caller that gets no quad gets radius 0.
    if (index >= collageMaskProcessor_->imageQuads().size()) return 0;
    return collageMaskProcessor_->tightImageQuadRadiusForIndex(index);
}

MVVector3 QVCollageProcessor::suggestedPatternColor() const {
    // An unset name and one missing from the catalogue both lead to the default colour.
    if (patternModelName_.empty()) return defaultColor();
    auto entry = QVPatternModels::entryForPatternName(patternModelName_);
    return entry ? entry->suggestedColor() : defaultColor();
}

// Puts the new cell into the old one's pool slot, so the slot order stays as it was, and moves the
// selection along if the old cell was selected.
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
    // Comes after the scaling has been corrected, because selecting copies it into the mirror. The
    // new cell must already be in the handler's list, or the assertion in setSelectedImageModel
    // fails.
    setSelectedImageModel(updatedImageModel);
}
