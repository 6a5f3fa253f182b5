/*
 * Keeps the editing history of one photo as an undo stack and ties its changes to the stored
 * record. pushEdit, undoEdit and redoEdit change the stack first and then go through
 * recordModification, which raises the version, calls the record writer if one is set and takes
 * the change back if the writer fails. The reading methods ask the stack for a step with a target
 * that says in which form the image is wanted: a new texture, an existing one, a file URL or a
 * path. A project without edits has no stack at all, so the stack pointer is tested before it is
 * used.
 */
#include "app/storage/projects/QVProject.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/library/requests/QVProjectImageRequestOperation.h"
#include "platform/foundation/Uuid.h"

namespace {
const QVUndoStackTargets& textureTarget() {
    // Built once, on first use, and shared by the reads that want a new texture.
    static const QVUndoStackTargets targets{
        {QVProject::textureKey, QVUndoStackTarget::ofClass(QVUndoStackImageClass::texture())}};
    return targets;
}
}  // namespace

std::shared_ptr<QVProject> QVProject::initWithSourceAsset(std::shared_ptr<pf::Object> sourceAsset) {
    auto project = std::make_shared<QVProject>();
    project->setSourceAsset(std::move(sourceAsset));
    project->setSessionIdentifier(pf::Uuid().string());
    project->setCreated(pf::Date::now());
    // The version starts at 0, so this makes it 1; it also sets the modification date.
    project->projectModified();
    return project;
}

// The identifier becomes a folder name below Sessions, so it must be 36 characters long, parse as
// a UUID and hold neither a slash nor a dot, which could lead to another folder.
bool QVProject::isSessionIdentifier(const std::string& identifier) {
    return identifier.size() == 36 && pf::Uuid::fromString(identifier).has_value() &&
           identifier.find_first_of("/.") == std::string::npos;
}

std::shared_ptr<QVFilePath> QVProject::sessionPath() const {
    return QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Sessions/" + identifier());
}

pf::Value QVProject::metadata() const {
    if (!undoStack() || undoStack()->count() == 0) return {};
    const pf::Value value = undoStack()->peekCurrentItemWithoutImages().get(metadataKey);
    // A stored null and an absent entry both come out as nil; pushEdit turns nil back into null
    // when it copies the metadata to a new step.
    if (value.isNull()) return {};
    return value;
}

pf::Value QVProject::availableThumbnailSizes() const {
    // The source is held as a plain object, so the cast decides: no source, or one that is not an
    // asset, gives null.
    if (auto* asset = dynamic_cast<const QVAsset*>(sourceAsset().get())) return asset->availableThumbnailSizes();
    return pf::Value::null();
}

pf::Result<std::shared_ptr<MVTexture>> QVProject::imageOfEditingStepAtIndex(std::size_t index) const {
    if (!undoStack()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no edits");
    auto item = undoStack()->itemAtIndex(index, textureTarget());
    if (!item) return item.error();
    return item->get(textureKey).objectAs<MVTexture>();
}

pf::Result<std::string> QVProject::imageFileOfEditingStepAtIndex(std::size_t index) const {
    if (!undoStack()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no edits");
    if (index >= undoStack()->count()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no such step");
    // This target class answers with the path itself instead of loading a texture, after checking
    // that a regular file is there. With the error_code overload a file system failure does not
    // throw but counts as no file.
    static const QVUndoStackImageClass filePath("path", [](const std::string& path) -> pf::Result<pf::Value> {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return qv_errorWithCode(QVErrorCodeNotFound, "No file at the path: " + path);
        return pf::Value(path);
    });
    auto item = undoStack()->itemAtIndex(index, {{textureKey, QVUndoStackTarget::ofClass(filePath)}});
    if (!item) return item.error();
    const auto* path = item->get(textureKey).asString();
    if (!path) return qv_errorWithCode(QVErrorCodeNotFound, "The step has no image file");
    return *path;
}

pf::Result<std::shared_ptr<MVTexture>> QVProject::editedImage() const {
    if (!undoStack()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no edits");
    auto item = undoStack()->currentItemWithTargets(textureTarget());
    if (!item) return item.error();
    return item->get(textureKey).objectAs<MVTexture>();
}

pf::Status QVProject::editedImageWithTarget(const std::shared_ptr<MVTexture>& target) const {
    MVParameterAssert(target != nullptr, "target");
    if (!undoStack()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no edits");
    auto item = undoStack()->currentItemWithTargets({{textureKey, QVUndoStackTarget::into(target)}});
    if (!item) return item.error();
    return {};
}

pf::Result<std::string> QVProject::editedImageURL() const {
    if (!undoStack()) return qv_errorWithCode(QVErrorCodeNotFound, "The project has no edits");
    auto item = undoStack()->currentItemWithTargets(
        {{textureKey, QVUndoStackTarget::ofClass(QVUndoStackImageClass::fileURL())}});
    if (!item) return item.error();
    const auto* url = item->get(textureKey).asString();
    if (!url) return qv_errorWithCode(QVErrorCodeNotFound, "The current step has no image file");
    return *url;
}

// Each pass either ends with both images or drops one step, so the loop stops at the latest when
// the stack is empty. With three steps, the last one current and damaged, the first pass reads
// index 0, fails on index 2 and drops it; the second pass keeps the first image and tries the step
// that is current now.
pf::Result<QVProject::OpeningImages> QVProject::readOpeningImages() {
    OpeningImages images;
    while (undoStack() && undoStack()->count() > 0) {
        // Stays 0 when it is the first step that cannot be read.
        std::size_t unreadable = 0;
        pf::Error why;
        if (!images.unedited) {
            auto first = imageOfEditingStepAtIndex(0);
            if (first)
                images.unedited = *first;
            else
                why = first.error();
        }
        if (images.unedited) {
            auto edited = editedImage();
            if (edited) {
                images.edited = *edited;
                break;
            }
            // The current step lies one below itemIndex in the stack array.
            unreadable = undoStack()->itemIndex() - 1;
            why = edited.error();
        }
        // The file name is looked up for the log before the drop, which takes the step out of the
        // stack.
        const pf::Value& file = undoStack()->stack()[unreadable]->imageNameToFileName().get(textureKey);
        const pf::Value& reason = why.userInfo()[QVUnderlyingErrorKey];
        MVLogError("Dropping step %zu (%s) of project %s: its image cannot be read: %s%s%s", unreadable + 1,
                   file.isString() ? file.string().c_str() : "no file", identifier().c_str(),
                   why.description().c_str(), reason.isString() ? ": " : "",
                   reason.isString() ? reason.string().c_str() : "");
        // Once index 0 is gone another step is the first, so the image read from the old one no
        // longer fits and the next pass reads it anew.
        if (unreadable == 0) images.unedited.reset();
        undoStack()->dropItemAtIndex(unreadable);
        ++images.dropped;
    }
    // The drops are recorded together, after the loop, with one raise of the version. Unlike in
    // recordModification, nothing is taken back when the store fails, since the dropped steps
    // could not be read anyway.
    if (images.dropped > 0) {
        if (undoStack() && undoStack()->count() == 0) setUndoStack(nullptr);
        projectModified();
        if (recordWriter_)
            if (auto stored = recordWriter_(std::static_pointer_cast<QVProject>(shared_from_this())); !stored)
                MVLogError("Project %s goes on without its unreadable steps, but its record could not be stored: %s",
                           identifier().c_str(), qv_errorCauseDescription(stored.error()).c_str());
    }
    if (!images.edited) return qv_errorWithCode(QVErrorCodeNotFound, "No step of the project's history can be read");
    return images;
}

std::optional<std::string> QVProject::descriptionOfEditingStepAtIndex(std::size_t index) const {
    if (!undoStack()) return std::nullopt;
    // No target is given because only the text is wanted.
    auto item = undoStack()->itemAtIndex(index, {});
    if (!item) return std::nullopt;
    if (const auto* text = item->get(descriptionKey).asString()) return *text;
    return std::nullopt;
}

pf::Status QVProject::pushEdit(const std::shared_ptr<MVTexture>& texture,
                               const std::optional<std::string>& description) {
    return pushEdit(texture, description, metadata());
}

pf::Status QVProject::pushEdit(const std::shared_ptr<MVTexture>& texture, const std::optional<std::string>& description,
                               const pf::Value& metadata, const std::shared_ptr<MVStagedTextureContents>& staged) {
    MVParameterAssert(texture != nullptr, "texture");
    // Contents staged from this texture are renamed into place; anything else archives itself.
    QVUndoStackObject::ImageWriter writer;
    // Contents staged from another texture are ignored: the writer then stays empty and is passed
    // on that way.
    if (staged && staged->texture() == texture.get())
        writer = [staged, texture](const std::string& name, const pf::Value& image,
                                   const std::string& filePath) -> pf::Result<std::uint64_t> {
            // Only the pushed texture may take the staged file; under any other image's name it
            // would hold the wrong picture.
            if (image.asObject() != texture) return QVUndoStackObject::archiveImage(name, image, filePath);
            if (auto moved = staged->moveToPath(filePath); !moved) return moved.error();
            return staged->size();
        };
    // Missing metadata or a missing description is written as null, so each step has all three
    // keys.
    pf::Dictionary item{{textureKey, pf::Value(texture)},
                        {metadataKey, metadata.isNil() ? pf::Value::null() : metadata},
                        {descriptionKey, description ? pf::Value(*description) : pf::Value::null()}};
    // The commit has to come last: revertPush needs the replaced steps and their files, which
    // commitPush gives up.
    if (auto stack = undoStack()) {
        auto staged = stack->stagePushItem(item, writer);
        if (!staged) return staged.error();
        if (auto recorded = recordModification([&] { stack->revertPush(*staged); }); !recorded) return recorded;
        stack->commitPush(*staged);
        return {};
    }
    // The first edit has no earlier stack to return to, so taking it back means forgetting the
    // stack and cleaning its folder. The lambda reaches the stack through the local result,
    // because the project's own pointer is cleared first.
    auto stack = QVUndoStack::initWithPath(sessionPath(), false, item, writer);
    if (!stack) return stack.error();
    setUndoStack(*stack);
    return recordModification([&] {
        setUndoStack(nullptr);
        // No stored record names the new folder: nothing in it is anybody's.
        if (auto cleaned = (*stack)->cleanStackDirectory(); !cleaned)
            MVLogError("Failed removing an unrecorded history: %s", cleaned.error().description().c_str());
    });
}

// The caller makes its change first and passes the way back. The version is raised before the
// writer runs, so the stored record carries the new number: from version 4 the writer sees 5, and
// a failure sets 4 again. Without a writer the change stands at once and `revert` is not called.
pf::Status QVProject::recordModification(const std::function<void()>& revert) {
    const auto previousVersion = version();
    const auto previousDate = lastModified();
    projectModified();
    if (!recordWriter_) return {};
    auto self = std::static_pointer_cast<QVProject>(shared_from_this());
    auto stored = recordWriter_(self);
    if (stored) return {};
    // The stack goes back before the version does: canUndo and canRedo depend on the version, so
    // observers told of its change read the restored position.
    revert();
    setLastModified(previousDate);
    setVersion(previousVersion);
    return stored;
}

// The stack has already moved when this is entered, as `item` is the result of that move. An error
// is passed on, and an empty result means there was nothing to move to; neither raises the
// version.
pf::Result<std::shared_ptr<MVTexture>> QVProject::moved(pf::Result<std::optional<pf::Dictionary>> item, bool undo) {
    if (!item) return item.error();
    if (!item->has_value()) return std::shared_ptr<MVTexture>();
    // Moving back reads no file: only the position changes.
    auto recorded = recordModification([&] {
        // The opposite move restores the position: a redo takes back an undo, and the other way
        // round.
        auto back = undo ? undoStack()->redoWithTargets({}) : undoStack()->undoWithTargets({});
        if (!back) MVLogError("Failed moving the history back: %s", back.error().description().c_str());
    });
    if (!recorded) return recorded.error();
    return (*item)->get(textureKey).objectAs<MVTexture>();
}

pf::Result<std::shared_ptr<MVTexture>> QVProject::undoEdit() {
    if (!undoStack()) return std::shared_ptr<MVTexture>();
    return moved(undoStack()->undoWithTargets(textureTarget()), true);
}

pf::Result<std::shared_ptr<MVTexture>> QVProject::redoEdit() {
    if (!undoStack()) return std::shared_ptr<MVTexture>();
    return moved(undoStack()->redoWithTargets(textureTarget()), false);
}

// The version goes up once, however many steps are dropped, and not at all when none are. A caller
// that wants the result kept must store the project itself, as sweepSessionFolders does.
std::size_t QVProject::dropStepsWithMissingFiles() {
    if (!undoStack()) return 0;
    const std::size_t dropped = undoStack()->dropItemsWithMissingFiles();
    if (dropped == 0) return 0;
    if (undoStack()->count() == 0) setUndoStack(nullptr);
    projectModified();
    return dropped;
}

void QVProject::forgetUnrecordedHistory() {
    if (isRecorded() || !undoStack()) return;
    if (auto cleaned = undoStack()->cleanStackDirectory(); !cleaned)
        MVLogError("Failed removing an unrecorded history: %s", cleaned.error().description().c_str());
    // The stack is let go even if its folder could not be cleaned; that failure is only logged.
    setUndoStack(nullptr);
    projectModified();
}

pf::Status QVProject::removeProjectFiles() {
    if (!undoStack()) return {};
    // The status is held until the end, since cleaning needs the stack that is let go next.
    auto cleaned = undoStack()->cleanStackDirectory();
    setUndoStack(nullptr);
    setSourceAsset(nullptr);
    projectModified();
    return cleaned;
}

void QVProject::projectModified() {
    setLastModified(pf::Date::now());
    setVersion(version() + 1);
}

// Two objects loaded from the same record are equal even if their stacks have come to differ. hash
// uses the same identifier, so equal projects hash alike.
bool QVProject::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* project = dynamic_cast<const QVProject*>(&other);
    return project && project->identifier() == identifier();
}

std::size_t QVProject::hash() const {
    return std::hash<std::string>()(identifier());
}

std::string QVProject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<QVProject: " + std::string(address) + ", identifier: " + identifier() +
           ", sourceAsset: " + (sourceAsset() ? sourceAsset()->description() : "(null)") + ">";
}

// The identifier is checked first because sessionPath builds the expected folder from it. A
// project with no source or no stack passes the checks on those.
pf::Status QVProject::didLoad() {
    if (!isSessionIdentifier(identifier()))
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored project has no valid identifier");
    if (sourceAsset() && !dynamic_cast<const QVAsset*>(sourceAsset().get()))
        return qv_errorWithCode(QVErrorCodeInvalidType, "A stored project's source is no asset");
    // The stack's files may only lie in the project's own folder: anything else would let a
    // damaged record read or delete files elsewhere.
    if (undoStack() && !undoStack()->path()->isEqual(*sessionPath()))
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored project's history lies outside its folder");
    return {};
}

std::shared_ptr<QVImageRequestOperation> QVProject::thumbnailImageWithSize(pf::Size size,
                                                                           QVImageRequestSuccessBlock success,
                                                                           QVImageRequestFailureBlock failure) const {
    return operationWithParameters(std::make_shared<QVImageRequestThumbnailParameters>(size), std::move(success),
                                   std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVProject::imageWithMaximalDimension(
    double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    return operationWithParameters(
        std::make_shared<QVImageRequestSizeConstrainedParameters>(maximalDimension, maximalPixelCount),
        std::move(success), std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVProject::operationWithParameters(
    std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    // shared_from_this needs a project that is owned by a shared_ptr. In this const method it
    // gives a pointer to const, so the const is cast away before the project is handed to the
    // operation.
    auto self = std::const_pointer_cast<QVProject>(std::static_pointer_cast<const QVProject>(shared_from_this()));
    auto operation = std::make_shared<QVProjectImageRequestOperation>(std::move(self), std::move(parameters));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

// These three are computed from the stack, so observers learn of a change only through the
// version. Code that changes the stack must therefore raise the version afterwards, not before, or
// observers would read the old answers.
void QVProject::describe(pf::ClassDescription<QVProject>& d) {
    d.property("hasEdits", &QVProject::hasEdits)
        .property("canUndo", &QVProject::canUndo)
        .property("canRedo", &QVProject::canRedo)
        .dependentKey("hasEdits", {"version"})
        .dependentKey("canUndo", {"version"})
        .dependentKey("canRedo", {"version"});
}
