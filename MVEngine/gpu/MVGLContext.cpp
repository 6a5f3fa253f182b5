/*
 * Wraps a platform GL context and mirrors part of its state in values_, so that setters skip GL
 * calls that would change nothing. setCurrentContext() records the context for the thread, makes
 * it current and refills the mirror from GL; the setters rely on that order.
 * executeAndPreserveState() snapshots the mirror and puts it back through the same setters. Apart
 * from state, the context caches its extensions and limits, and gathers fence requests during GPU
 * write brackets to serve them together at the end of the outermost one. State changed by direct
 * GL calls is not seen by the mirror until the next fetch.
 */
#include "MVEngine/gpu/MVGLContext.h"

#include <cmath>
#include <sstream>

#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVKitConfiguration.h"
#include "MVKit/MVLogger.h"

namespace {

// The calling thread's context. The platform keeps a record of its own (the one EGL uses); this
// one names the engine object around it and keeps it alive while it is current.
std::shared_ptr<MVGLContext>& threadRecord() {
    // Returned by reference, so callers assign or reset the thread's slot in place. Each thread
    // has its own slot, empty at first.
    thread_local std::shared_ptr<MVGLContext> record;
    return record;
}

bool isValidAlignment(int alignment) {
    // These are the four values glPixelStorei accepts for pack and unpack alignment.
    static const int kValidAlignments[] = {1, 2, 4, 8};
    for (int valid : kValidAlignments)
        if (alignment == valid) return true;
    return false;
}

void verifyAlignment(int alignment) {
    MVParameterAssert(isValidAlignment(alignment), "Given alignment '%d' is not one of the allowed values", alignment);
}

// Extensions that need OpenGL ES 3 and so never appear on an OpenGL ES 2 device. The platform's
// contexts are OpenGL ES 3.2 whatever version they report; a context that reports version 2 hides
// these, so that its capabilities are those of the device it stands for.
const char* const kExtensionsNeedingOpenGLES3[] = {"GL_EXT_color_buffer_float"};

}  // namespace

MVGLContext::MVGLContext(std::shared_ptr<pf::GLContext> context)
    : context_(std::move(context)), fboPool_(std::make_shared<MVFboPool>()) {}

std::shared_ptr<MVGLContext> MVGLContext::make(std::shared_ptr<pf::GLSharegroup> sharegroup) {
    // Version 3 is tried first and version 2 only when that gives no context; both attempts use
    // the same sharegroup, hence the copy passed here.
    auto context = makeWithVersion(sharegroup, 3);
    if (!context) context = makeWithVersion(sharegroup, 2);
    MVAssert(context, "EAGLContext creation with sharegroup %s failed",
             sharegroup ? sharegroup->description().c_str() : "(null)");
    return context;
}

std::shared_ptr<MVGLContext> MVGLContext::makeWithVersion(std::shared_ptr<pf::GLSharegroup> sharegroup,
                                                          unsigned version) {
    // Other versions are turned away before the number is cast to the platform's enum.
    if (version != 2 && version != 3) return nullptr;
    auto context = pf::GLContext::withAPI(static_cast<pf::GLRenderingAPI>(version), std::move(sharegroup));
    if (!context) return nullptr;
    return std::make_shared<MVGLContext>(std::move(*context));
}

std::shared_ptr<MVGLContext> MVGLContext::currentContext() {
    return threadRecord();
}

void MVGLContext::setCurrentContext(const std::shared_ptr<MVGLContext>& context) {
    if (!context) {
        // The record is dropped along with the platform's context, which may release the last
        // reference to the engine object.
        threadRecord().reset();
        bool released = pf::GLContext::setCurrentContext(nullptr).ok();
        MVAssert(released, "Failed to release the current context");
        return;
    }
    // The record is written first, so after a refusal it still names the new context.
    threadRecord() = context;
    bool contextSet = pf::GLContext::setCurrentContext(context->context_).ok();
    MVAssert(contextSet, "Failed to set context as current context");
    // Has to follow the platform call, because GL queries answer for the thread's current context.
    // Without it the setters would compare against values from an earlier time and could skip a
    // change that GL needs.
    context->fetchState();
    // Objects whose deletion had to wait for this context can be deleted now that it is current.
    MVGLDeletionQueue::deletePendingObjectsOfCurrentContext();
}

bool MVGLContext::isSetAsCurrentContext() const {
    return threadRecord().get() == this;
}

unsigned MVGLContext::version() const {
    auto version = static_cast<unsigned long>(context_->api());
    MVAssert(version == 2 || version == 3, "Unknown API version being used: %lu", version);
    return static_cast<unsigned>(version);
}

void MVGLContext::executeAndPreserveState(const std::function<void(MVGLContext&)>& execute) {
    MVParameterAssert(execute);
    assertContextIsCurrentContext();
    // Snapshots form a stack, so a block may call this method again; each level restores its own
    // copy.
    contextStack_.push_back(values_);
    // The pop runs in a destructor, after the restore below has finished reading the top of the
    // stack, and also when the block throws.
    struct Pop {
        std::vector<MVGLContextValues>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{contextStack_};
    execute(*this);
    // A block that throws leaves its changes in place; its snapshot is dropped all the same.
    setCurrentStateFromValues(contextStack_.back());
}

void MVGLContext::executeForOpenGLES2(const std::function<void()>& openGLES2,
                                      const std::function<void()>& openGLES3) const {
    MVParameterAssert(openGLES2);
    MVParameterAssert(openGLES3);
    if (version() == 2)
        openGLES2();
    else
        openGLES3();
}

void MVGLContext::clearWithColor(MVVector4 color) {
    // The clear colour is not part of values_, so it is read from GL and put back here. As with
    // any glClear, the scissor test and colour mask in force limit which pixels and channels
    // change.
    GLfloat previous[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(color.x, color.y, color.z, color.w);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void MVGLContext::setBlendFunc(const MVGLContextBlendFunc& blendFunc) {
    // An equal value returns before any GL call. Otherwise the mirror is written first, because
    // the update method reads its arguments from there; the other setters follow the same pattern.
    if (blendFunc == values_.blendFunc) return;
    values_.blendFunc = blendFunc;
    updateBlendFunc();
}

void MVGLContext::setBlendEquation(const MVGLContextBlendEquation& blendEquation) {
    if (blendEquation == values_.blendEquation) return;
    values_.blendEquation = blendEquation;
    updateBlendEquation();
}

cv::Rect2d MVGLContext::currentViewport() const {
    // The viewport is not mirrored, so each call asks GL and needs this context to be current.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {double(viewport[0]), double(viewport[1]), double(viewport[2]), double(viewport[3])};
}

void MVGLContext::setScissorBox(const cv::Rect2d& scissorBox) {
    // Both edges are rounded, not the origin and the size, so boxes that share an edge still share
    // it afterwards. With x = 0.6 and width = 1.6 the edges 0.6 and 2.2 become 1 and 2, giving
    // width 1, where rounding the width alone would give 2.
    double x = std::round(scissorBox.x);
    double y = std::round(scissorBox.y);
    cv::Rect2d normalized(x, y, std::round(scissorBox.x + scissorBox.width) - x,
                          std::round(scissorBox.y + scissorBox.height) - y);
    if (normalized == values_.scissorBox) return;
    values_.scissorBox = normalized;
    updateScissorBox();
}

void MVGLContext::setColorMask(const MVGLContextColorMask& mask) {
    if (mask == values_.colorMask) return;
    values_.colorMask = mask;
    updateColorMask();
}

// Stamps out one setter per glEnable capability: compare with the mirror, record, then switch. The
// field and the GL constant in each use below must belong together, or the mirror would describe a
// different capability.
#define MV_CAPABILITY_SETTER(Setter, field, capability) \
    void MVGLContext::Setter(bool enabled) {            \
        if (enabled == values_.field) return;           \
        values_.field = enabled;                        \
        updateCapability(capability, enabled);          \
    }
MV_CAPABILITY_SETTER(setBlendEnabled, blendEnabled, GL_BLEND)
MV_CAPABILITY_SETTER(setFaceCullingEnabled, faceCullingEnabled, GL_CULL_FACE)
MV_CAPABILITY_SETTER(setDepthTestEnabled, depthTestEnabled, GL_DEPTH_TEST)
MV_CAPABILITY_SETTER(setScissorTestEnabled, scissorTestEnabled, GL_SCISSOR_TEST)
MV_CAPABILITY_SETTER(setStencilTestEnabled, stencilTestEnabled, GL_STENCIL_TEST)
MV_CAPABILITY_SETTER(setDitheringEnabled, ditheringEnabled, GL_DITHER)
#undef MV_CAPABILITY_SETTER

void MVGLContext::setClockwiseFrontFacingPolygons(bool clockwise) {
    // Only the winding order that counts as front-facing changes here; whether faces are culled is
    // a separate setting.
    if (clockwise == values_.clockwiseFrontFacingPolygons) return;
    values_.clockwiseFrontFacingPolygons = clockwise;
    updateFrontFace();
}

void MVGLContext::setPackAlignment(int alignment) {
    if (alignment == values_.packAlignment) return;
    // The check comes before the value is recorded or passed to GL. A value equal to the mirrored
    // one has already returned above.
    verifyAlignment(alignment);
    values_.packAlignment = alignment;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void MVGLContext::setUnpackAlignment(int alignment) {
    if (alignment == values_.unpackAlignment) return;
    verifyAlignment(alignment);
    values_.unpackAlignment = alignment;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

const std::set<std::string>& MVGLContext::supportedExtensions() {
    // The list is read once and kept, so the first call needs this context to be current; later
    // ones touch no GL.
    if (!supportedExtensions_) {
        std::set<std::string> extensions;
        const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // A null string from GL is read as an empty list, so every extension query then answers
        // no.
        std::istringstream words(text ? text : "");
        // Splitting at single spaces yields empty words where two spaces meet; those are dropped.
        for (std::string word; std::getline(words, word, ' ');)
            if (!word.empty()) extensions.insert(word);
        if (version() == 2)
            for (const char* hidden : kExtensionsNeedingOpenGLES3) extensions.erase(hidden);
        supportedExtensions_ = std::move(extensions);
    }
    return *supportedExtensions_;
}

void MVGLContext::setSupportedExtensions(std::optional<std::set<std::string>> extensions) {
    // A given set replaces the cached one as it is, without the version 2 filtering. Passing no
    // set empties the cache, and the next query reads GL again.
    supportedExtensions_ = std::move(extensions);
}

int MVGLContext::maxTextureSize() {
    // Zero means not asked yet. The first call queries GL and so needs a current context; the
    // answer is then kept.
    if (maxTextureSize_ == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    return maxTextureSize_;
}

int MVGLContext::maxTextureUnits() {
    if (maxTextureUnits_ == 0) glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxTextureUnits_);
    return maxTextureUnits_;
}

bool MVGLContext::canRenderToHalfFloatTextures() {
    return supportedExtensions().count("GL_EXT_color_buffer_half_float") > 0;
}

bool MVGLContext::canRenderToFloatTextures() {
    // With the list read from GL, a version 2 context answers no here, because
    // supportedExtensions() removes this name for it.
    return supportedExtensions().count("GL_EXT_color_buffer_float") > 0;
}

bool MVGLContext::supportsRGTextures() {
    // Red and red-green textures are core in OpenGL ES 3, so only version 2 has to look for the
    // extension.
    return version() == 3 || supportedExtensions().count("GL_EXT_texture_rg") > 0;
}

void MVGLContext::setCurrentStateFromValues(const MVGLContextValues& values) {
    // Going through the setters means only fields that differ from the mirror reach GL: if a block
    // changed just the blend function, restoring costs one blend call.
    setRenderingToScreen(values.renderingToScreen);
    setBlendFunc(values.blendFunc);
    setBlendEquation(values.blendEquation);
    setScissorBox(values.scissorBox);
    setColorMask(values.colorMask);
    setBlendEnabled(values.blendEnabled);
    setFaceCullingEnabled(values.faceCullingEnabled);
    setDepthTestEnabled(values.depthTestEnabled);
    setScissorTestEnabled(values.scissorTestEnabled);
    setStencilTestEnabled(values.stencilTestEnabled);
    setDitheringEnabled(values.ditheringEnabled);
    setClockwiseFrontFacingPolygons(values.clockwiseFrontFacingPolygons);
    setPackAlignment(values.packAlignment);
    setUnpackAlignment(values.unpackAlignment);
}

void MVGLContext::fetchState() {
    // Reads GL into the mirror, mostly by direct assignment since GL already has these values.
    // renderingToScreen is the engine's own notion with no GL counterpart, so it keeps its value.
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    values_.blendFunc.sourceRGB = static_cast<unsigned>(value);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    values_.blendFunc.destinationRGB = static_cast<unsigned>(value);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    values_.blendFunc.sourceAlpha = static_cast<unsigned>(value);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    values_.blendFunc.destinationAlpha = static_cast<unsigned>(value);

    glGetIntegerv(GL_BLEND_EQUATION_RGB, &values_.blendEquation.equationRGB);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &values_.blendEquation.equationAlpha);

    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // This one goes through the setter, which may repeat the box to GL. That path asserts that the
    // context is current, which holds because setCurrentContext() writes the thread's record
    // before fetching.
    setScissorBox(cv::Rect2d(box[0], box[1], box[2], box[3]));

    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) values_.colorMask[i] = mask[i] != GL_FALSE;

    values_.blendEnabled = glIsEnabled(GL_BLEND);
    values_.faceCullingEnabled = glIsEnabled(GL_CULL_FACE);
    values_.depthTestEnabled = glIsEnabled(GL_DEPTH_TEST);
    values_.scissorTestEnabled = glIsEnabled(GL_SCISSOR_TEST);
    values_.stencilTestEnabled = glIsEnabled(GL_STENCIL_TEST);
    values_.ditheringEnabled = glIsEnabled(GL_DITHER);

    glGetIntegerv(GL_FRONT_FACE, &value);
    values_.clockwiseFrontFacingPolygons = value == GL_CW;

    glGetIntegerv(GL_PACK_ALIGNMENT, &values_.packAlignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &values_.unpackAlignment);
}

void MVGLContext::endGPUWriteBracket(const std::shared_ptr<MVGLSync>& fence) {
    MVAssert(gpuWriteDepth_ > 0, "No GPU write bracket is open");
    // Only the outermost bracket goes on. With two open, the inner end takes the depth from 2 to 1
    // and returns, leaving the receivers and the flush to the outer end.
    if (--gpuWriteDepth_ > 0) return;
    if (!deferredFenceReceivers_.empty()) {
        // All waiting receivers share one fence: the caller's if it gave one, otherwise a new one
        // inserted after the pass's commands. With no receivers, none is inserted here.
        std::shared_ptr<MVGLSync> covering = fence ? fence : MVGLSync::insert();
        // The list is detached before any receiver runs. The depth is already 0, so a receiver
        // that asks to defer again is refused instead of growing the list being walked.
        auto receivers = std::move(deferredFenceReceivers_);
        deferredFenceReceivers_.clear();
        for (auto& receiver : receivers) receiver(covering);
    }
    // One flush for the pass, covering every fence inserted in it.
    if (unflushedFence_) {
        // A fence must reach the GPU before a wait in another context can rely on it being
        // signalled, hence the flush.
        unflushedFence_ = false;
        glFlush();
    }
}

bool MVGLContext::deferSamplingFence(FenceReceiver receiver) {
    // False means no bracket is open: the receiver is neither kept nor called, and the caller has
    // to obtain its fence itself. True means it will be called when the outermost bracket ends.
    if (gpuWriteDepth_ == 0) return false;
    deferredFenceReceivers_.push_back(std::move(receiver));
    return true;
}

std::string MVGLContext::description() const {
    return "<MVGLContext: " + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ", " + context_->description() +
           ">";
}

void MVGLContext::updateBlendFunc() {
    // GL calls act on whichever context the thread has current, so each update method checks
    // first; otherwise the change would land in another context while this mirror recorded it.
    assertContextIsCurrentContext();
    glBlendFuncSeparate(values_.blendFunc.sourceRGB, values_.blendFunc.destinationRGB, values_.blendFunc.sourceAlpha,
                        values_.blendFunc.destinationAlpha);
}

void MVGLContext::updateBlendEquation() {
    assertContextIsCurrentContext();
    glBlendEquationSeparate(values_.blendEquation.equationRGB, values_.blendEquation.equationAlpha);
}

void MVGLContext::updateScissorBox() {
    assertContextIsCurrentContext();
    const cv::Rect2d& box = values_.scissorBox;
    // The casts lose no fraction, as setScissorBox() stored whole numbers.
    glScissor(static_cast<GLint>(box.x), static_cast<GLint>(box.y), static_cast<GLsizei>(box.width),
              static_cast<GLsizei>(box.height));
}

void MVGLContext::updateCapability(unsigned capability, bool value) {
    assertContextIsCurrentContext();
    if (value)
        glEnable(capability);
    else
        glDisable(capability);
}

void MVGLContext::updateColorMask() {
    assertContextIsCurrentContext();
    const auto& mask = values_.colorMask;
    glColorMask(mask[0] ? GL_TRUE : GL_FALSE, mask[1] ? GL_TRUE : GL_FALSE, mask[2] ? GL_TRUE : GL_FALSE,
                mask[3] ? GL_TRUE : GL_FALSE);
}

void MVGLContext::updateFrontFace() {
    assertContextIsCurrentContext();
    glFrontFace(values_.clockwiseFrontFacingPolygons ? GL_CW : GL_CCW);
}

void MVGLContext::assertContextIsCurrentContext() const {
    // Tests the engine's thread record, not the platform's.
    MVAssert(isSetAsCurrentContext(), "Trying to modify context while not set as current context");
}

std::unique_ptr<MVGLContextGuard> MVGLContextGuard::contextGuardForCurrentContext() {
    // Takes the platform's context and surface as they are now; the guard's destructor makes that
    // pair current again.
    return std::make_unique<MVGLContextGuard>(pf::GLContext::currentContext(), pf::GLContext::currentSurface());
}

// Restores at the platform level only: it neither writes the engine's thread record nor fetches
// state.
MVGLContextGuard::~MVGLContextGuard() {
    // A destructor cannot assert; a context that cannot be made current again is reported.
    if (auto restored = pf::GLContext::setCurrentContext(guardedContext_, guardedSurface_); !restored)
        MVLogError("Failed to restore the guarded context: %s", restored.error().debugDescription().c_str());
}
