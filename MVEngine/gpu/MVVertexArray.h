#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGPUResource.h"
#include "platform/runtime/Object.h"

class MVArrayBuffer;
class MVGLContext;
class MVGPUStruct;
class MVGPUStructField;

// One buffer of one registered struct, with the struct fields that feed each attribute.
class MVVertexArrayElement {
public:
    // The buffer must be a generic buffer, the struct registered, and the mapped fields exactly the
    // struct's fields (every field feeds an attribute; two attributes may read one field).
    MVVertexArrayElement(const std::string& structName, std::shared_ptr<MVArrayBuffer> arrayBuffer,
                         const std::map<std::string, std::string>& attributeMap);

    const std::shared_ptr<const MVGPUStruct>& gpuStruct() const { return gpuStruct_; }
    const std::shared_ptr<MVArrayBuffer>& arrayBuffer() const { return arrayBuffer_; }
    const std::map<std::string, const MVGPUStructField*>& attributeToField() const { return attributeToField_; }

private:
    std::shared_ptr<const MVGPUStruct> gpuStruct_;
    std::shared_ptr<MVArrayBuffer> arrayBuffer_;
    std::map<std::string, const MVGPUStructField*> attributeToField_;
};

// A GL vertex array object over a set of attribute names, filled with elements until every
// attribute is supplied, then attached to a program's attribute locations. Vertex array objects
// belong to the context that made them.
class MVVertexArray : public pf::Object, public MVGPUResource {
public:
    // At least one attribute; duplicates collapse.
    static std::shared_ptr<MVVertexArray> vertexArrayWithAttributes(const std::vector<std::string>& attributes);
    ~MVVertexArray() override;

    void addElement(std::shared_ptr<MVVertexArrayElement> element);
    // nullptr when no element of that struct was added.
    std::shared_ptr<MVVertexArrayElement> elementForStructName(const std::string& structName) const;
    // Records the attribute pointers at the given locations; the vertex array must be complete and
    // the names must be its attributes.
    void attachAttributesToIndices(const std::map<std::string, unsigned>& attributeToIndex);
    // Structs in each buffer, the same for all; 0 without elements.
    int count() const;

    const std::set<std::string>& attributes() const { return attributes_; }
    const std::set<std::string>& unattachedAttributes() const { return unattachedAttributes_; }
    bool complete() const { return unattachedAttributes_.empty(); }
    std::vector<std::shared_ptr<MVVertexArrayElement>> elements() const;

    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;
    unsigned name() const override { return name_; }
    bool bound() const { return bound_; }
    int previousVertexArray() const { return previousVertexArray_; }

    MVVertexArray() = default;

private:
    void bindVertexArrayObject(unsigned name) const;

    unsigned name_ = 0;
    std::weak_ptr<MVGLContext> context_;
    std::set<std::string> attributes_;
    std::set<std::string> unattachedAttributes_;
    std::map<std::string, std::shared_ptr<MVVertexArrayElement>> structNameToElement_;
    bool bound_ = false;
    int previousVertexArray_ = 0;
};
