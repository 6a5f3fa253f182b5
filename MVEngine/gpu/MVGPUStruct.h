#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One field of a vertex struct: its name, the type name as declared, its size and byte offset,
// and the GL component type and count derived from them.
class MVGPUStructField {
public:
    // Accepted type names: "float", "GLKVector2/3/4", "MVVector2/3/4" (GL_FLOAT, size / 4
    // components) and "GLushort" (GL_UNSIGNED_SHORT, size / 2). Any other raises an
    // MVInternalInconsistencyException.
    MVGPUStructField(std::string name, std::string type, std::size_t size, std::size_t offset);

    const std::string& name() const { return name_; }
    const std::string& type() const { return type_; }
    std::size_t size() const { return size_; }
    std::size_t offset() const { return offset_; }
    unsigned componentType() const { return componentType_; }
    int componentCount() const { return componentCount_; }

    static unsigned componentTypeForFieldType(const std::string& type);
    static int componentCountForFieldType(const std::string& type, std::size_t size);

private:
    std::string name_;
    std::string type_;
    std::size_t size_;
    std::size_t offset_;
    unsigned componentType_;
    int componentCount_;
};

// A vertex struct described once, by name: its size (the stride between structs in a buffer) and
// its fields. A later field of the same name replaces an earlier one.
class MVGPUStruct {
public:
    MVGPUStruct(std::string name, std::size_t size, const std::vector<MVGPUStructField>& fields);

    const std::string& name() const { return name_; }
    std::size_t size() const { return size_; }
    const std::map<std::string, MVGPUStructField>& fields() const { return fields_; }

private:
    std::string name_;
    std::size_t size_;
    std::map<std::string, MVGPUStructField> fields_;
};

// The process-wide registry of vertex structs, filled before drawing starts and read afterwards.
class MVGPUStructRegistry {
public:
    static MVGPUStructRegistry& sharedInstance();

    // A name registers once; a second registration fails an assertion and the first stays.
    void registerStruct(std::shared_ptr<const MVGPUStruct> gpuStruct);
    // nullptr for a name not registered.
    std::shared_ptr<const MVGPUStruct> structForName(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const MVGPUStruct>> structs_;
};

// A field of a plain struct with its compiled size and offset: MV_GPU_STRUCT_FIELD(Vertex, position, "MVVector2").
#define MV_GPU_STRUCT_FIELD(Struct, field, typeName) \
    MVGPUStructField(#field, typeName, sizeof(Struct::field), offsetof(Struct, field))

// Registers a struct at program load:
//   MV_REGISTER_GPU_STRUCT(MVSingleRectDrawerVertex, MV_GPU_STRUCT_FIELD(...), MV_GPU_STRUCT_FIELD(...));
#define MV_REGISTER_GPU_STRUCT(Struct, ...)                                                                            \
    [[maybe_unused]] static const bool mvGPUStructRegistered##Struct = [] {                                            \
        MVGPUStructRegistry::sharedInstance().registerStruct(                                                          \
            std::make_shared<const MVGPUStruct>(#Struct, sizeof(Struct), std::vector<MVGPUStructField>{__VA_ARGS__})); \
        return true;                                                                                                   \
    }()
