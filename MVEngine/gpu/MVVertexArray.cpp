/*
 * Describes how the attributes of a shader program are fed from array buffers, and records that in
 * an OpenGL vertex array object. An element pairs one buffer with the GPU struct it holds and maps
 * attribute names to struct fields. A vertex array starts with all its attributes unattached,
 * takes elements until it is complete, and only then can attachAttributesToIndices write the
 * layout for a program's attribute locations. Binding is tied to the context that made the array,
 * and unbinding restores whatever array was bound before.
 */
#include "MVEngine/gpu/MVVertexArray.h"

#include <algorithm>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVGLContext> requireVertexArrayContext() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Vertex arrays need a current context");
    return context;
}

// The result is sorted, which std::includes in addElement relies on.
template <class Map>
std::set<std::string> keysOf(const Map& map) {
    std::set<std::string> keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

}  // namespace

MVVertexArrayElement::MVVertexArrayElement(const std::string& structName, std::shared_ptr<MVArrayBuffer> arrayBuffer,
                                           const std::map<std::string, std::string>& attributeMap)
    : arrayBuffer_(std::move(arrayBuffer)) {
    MVAssert(arrayBuffer_ && arrayBuffer_->type() == MVArrayBufferTypeGeneric,
             "Vertex array element can be only composed from generic array buffers");
    gpuStruct_ = MVGPUStructRegistry::sharedInstance().structForName(structName);
    MVAssert(gpuStruct_, "Given struct name '%s' is not registered as a GPU struct", structName.c_str());
    // The comparison is between sets of fields, so each field must be mapped and no unknown one
    // may be named. Two attributes may share a field: a and b both mapped to "position" count as
    // one entry.
    std::set<std::string> gpuStructFields = keysOf(gpuStruct_->fields());
    std::set<std::string> attributeFields;
    for (const auto& entry : attributeMap) attributeFields.insert(entry.second);
    MVAssert(gpuStructFields == attributeFields,
             "GPU struct fields must match the fields that are mapped from the given attribute list (%s vs %s",
             MVStringFromNameSet(gpuStructFields).c_str(), MVStringFromNameSet(attributeFields).c_str());
    // These are pointers into the struct's own field map, not copies, so they hold only as long as
    // that map does.
    for (const auto& [attribute, field] : attributeMap) attributeToField_[attribute] = &gpuStruct_->fields().at(field);
}

std::shared_ptr<MVVertexArray> MVVertexArray::vertexArrayWithAttributes(const std::vector<std::string>& attributes) {
    MVAssert(!attributes.empty(), "Given attributes set must contain at least one attribute");
    auto vertexArray = std::make_shared<MVVertexArray>();
    auto context = requireVertexArrayContext();
    // OpenGL ES 2 has vertex arrays only as an extension, hence the separate entry points.
    context->executeForOpenGLES2([&] { MVGLExtensionFunctions::shared().genVertexArraysOES(1, &vertexArray->name_); },
                                 [&] { glGenVertexArrays(1, &vertexArray->name_); });
    MVGLCheck("Failed generating vertex array");
    vertexArray->context_ = context;
    // Names given twice collapse into one here.
    vertexArray->attributes_ = std::set<std::string>(attributes.begin(), attributes.end());
    vertexArray->unattachedAttributes_ = vertexArray->attributes_;
    return vertexArray;
}

MVVertexArray::~MVVertexArray() {
    // Vertex array objects are not shared: another context's object of the same name is not ours.
    MVGLDeletionQueue::releaseOwned(MVGLObjectType::VertexArray, name_, context_);
}

// Each attribute gets its data from exactly one element. With {color, position, texcoord}
// unattached, an element for position and texcoord leaves {color}; a later element that names
// position again fails the subset check. Both checks come before the first change to the array's
// state.
void MVVertexArray::addElement(std::shared_ptr<MVVertexArrayElement> element) {
    MVParameterAssert(element);
    const std::string& structName = element->gpuStruct()->name();
    MVAssert(!structNameToElement_.count(structName), "Given struct name '%s' already added to this vertex array",
             structName.c_str());
    std::set<std::string> attributes = keysOf(element->attributeToField());
    bool subset =
        std::includes(unattachedAttributes_.begin(), unattachedAttributes_.end(), attributes.begin(), attributes.end());
    MVAssert(subset, "Given attributes are not a subset of the unattached array attributes (%s vs. %s)",
             MVStringFromNameSet(attributes).c_str(), MVStringFromNameSet(unattachedAttributes_).c_str());
    for (const std::string& attribute : attributes) unattachedAttributes_.erase(attribute);
    structNameToElement_[structName] = std::move(element);
}

std::shared_ptr<MVVertexArrayElement> MVVertexArray::elementForStructName(const std::string& structName) const {
    auto it = structNameToElement_.find(structName);
    return it == structNameToElement_.end() ? nullptr : it->second;
}

// The elements come in the order of the map, not in the order they were added.
std::vector<std::shared_ptr<MVVertexArrayElement>> MVVertexArray::elements() const {
    std::vector<std::shared_ptr<MVVertexArrayElement>> all;
    for (const auto& entry : structNameToElement_) all.push_back(entry.second);
    return all;
}

void MVVertexArray::attachAttributesToIndices(const std::map<std::string, unsigned>& attributeToIndex) {
    MVAssert(complete(), "Vertex array must be complete before attaching a program");
    std::set<std::string> attributes = keysOf(attributeToIndex);
    // Equality is required, not a subset, which also guarantees that the lookup of each
    // attribute's location below finds an entry.
    MVAssert(attributes == attributes_,
             "Program contains different set of attibutes than the ones specified in the vertex array (%s vs %s)",
             MVStringFromNameSet(attributes).c_str(), MVStringFromNameSet(attributes_).c_str());
    bindAndExecute([&] {
        for (const auto& entry : structNameToElement_) {
            const std::shared_ptr<MVVertexArrayElement>& element = entry.second;
            // The buffer must be bound inside the vertex array's binding: glVertexAttribPointer
            // stores the current GL_ARRAY_BUFFER in the bound vertex array, so the buffer need not
            // stay bound for later draws.
            element->arrayBuffer()->bindAndExecute([&] {
                const MVGPUStruct& gpuStruct = *element->gpuStruct();
                // Stride 0 tells OpenGL that the values are tightly packed, so a struct with one
                // field must have no padding. With several fields the stride is the struct size:
                // two float pairs at offsets 0 and 8 give 16.
                auto stride = static_cast<GLsizei>(gpuStruct.fields().size() == 1 ? 0 : gpuStruct.size());
                for (const auto& [attribute, field] : element->attributeToField()) {
                    GLuint location = attributeToIndex.at(attribute);
                    glEnableVertexAttribArray(location);
                    // GL_FALSE leaves integer components unscaled, so a byte of 255 reaches the
                    // shader as 255.0 and not 1.0. The last argument is a byte offset into the
                    // bound buffer, passed in the form of a pointer.
                    glVertexAttribPointer(location, field->componentCount(), field->componentType(), GL_FALSE, stride,
                                          reinterpret_cast<const void*>(field->offset()));
                }
            });
        }
    });
}

// Every buffer must hold the same number of whole structs. A 64-byte buffer of 16-byte structs
// gives 4, so a second buffer of 8-byte structs must have 32 bytes. Without elements the count is
// 0.
int MVVertexArray::count() const {
    bool first = true;
    int elementCount = 0;
    for (const auto& [structName, element] : structNameToElement_) {
        std::size_t bufferSize = element->arrayBuffer()->size();
        std::size_t structSize = element->gpuStruct()->size();
        MVAssert(bufferSize % structSize == 0,
                 "Array buffer size includes a fractional struct (buffer size: %lu, struct size: %lu",
                 static_cast<unsigned long>(bufferSize), static_cast<unsigned long>(structSize));
        int thisElementCount = static_cast<int>(bufferSize / structSize);
        // The first buffer sets the count that the others are compared with.
        if (first) {
            elementCount = thisElementCount;
            first = false;
        }
        MVAssert(elementCount == thisElementCount,
                 "Array buffer holds a different number of elements than previous registered buffers (%d vs %d)",
                 thisElementCount, elementCount);
    }
    return elementCount;
}

void MVVertexArray::bindVertexArrayObject(unsigned name) const {
    requireVertexArrayContext()->executeForOpenGLES2([&] { MVGLExtensionFunctions::shared().bindVertexArrayOES(name); },
                                          [&] { glBindVertexArray(name); });
}

void MVVertexArray::bind() {
    // A repeated bind must not get further, or the array would save itself as the previous one and
    // unbind would leave it bound.
    if (bound_) return;
    // With no current context and an expired owner both sides of the comparison are null and
    // equal; the second test rules that out.
    MVAssert(MVGLContext::currentContext() == context_.lock() && !context_.expired(),
             "A vertex array is used on a context other than the context that made it");
    // Has to be read before the new binding replaces it.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray_);
    bindVertexArrayObject(name_);
    bound_ = true;
}

void MVVertexArray::unbind() {
    if (!bound_) return;
    // Puts back the array saved by bind, or 0 for none. Nested arrays must therefore be unbound in
    // reverse order: if B was bound while A was, B goes first and restores A.
    bindVertexArrayObject(static_cast<unsigned>(previousVertexArray_));
    previousVertexArray_ = 0;
    bound_ = false;
}

void MVVertexArray::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    runBound(bound_, block);
}
