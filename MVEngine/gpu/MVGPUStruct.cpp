/*
 * Turns declared type names and byte sizes of vertex fields into GL component types and counts,
 * and keeps the finished struct descriptions in a registry looked up by name. A field derives its
 * GL values once, at construction, so an unsupported type throws before any struct holding it can
 * be registered. One mutex covers both registering and lookup.
 */
#include "MVEngine/gpu/MVGPUStruct.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVException.h"
#include "MVKit/MVStringWithFormat.h"

namespace {
bool isFloatType(const std::string& type) {
    return type == "float" || type == "GLKVector2" || type == "GLKVector3" || type == "GLKVector4" ||
           type == "MVVector2" || type == "MVVector3" || type == "MVVector4";
}
}  // namespace

MVGPUStructField::MVGPUStructField(std::string name, std::string type, std::size_t size, std::size_t offset)
    : name_(std::move(name)), type_(std::move(type)), size_(size), offset_(offset) {
    // Reads the member type_, since the parameter has been moved from.
    componentType_ = componentTypeForFieldType(type_);
    componentCount_ = componentCountForFieldType(type_, size_);
}

unsigned MVGPUStructField::componentTypeForFieldType(const std::string& type) {
    if (isFloatType(type)) return GL_FLOAT;
    if (type == "GLushort") return GL_UNSIGNED_SHORT;
    throw MVInternalInconsistencyException(
        MVStringWithFormat("Given type '%s' is not supported as a GPU struct field", type.c_str()));
}

int MVGPUStructField::componentCountForFieldType(const std::string& type, std::size_t size) {
    // Sizes are in bytes: an 8-byte MVVector2 gives 8 / 4 = 2 floats, an 8-byte GLushort field 8 /
    // 2 = 4 shorts. A remainder is dropped.
    return static_cast<int>(componentTypeForFieldType(type) == GL_UNSIGNED_SHORT ? size / 2 : size / 4);
}

MVGPUStruct::MVGPUStruct(std::string name, std::size_t size, const std::vector<MVGPUStructField>& fields)
    : name_(std::move(name)), size_(size) {
    // The map orders fields by name, not by offset.
    for (const MVGPUStructField& field : fields) fields_.insert_or_assign(field.name(), field);
}

MVGPUStructRegistry& MVGPUStructRegistry::sharedInstance() {
    // Built on first call, so registrations during static initialization find it ready.
    static MVGPUStructRegistry registry;
    return registry;
}

void MVGPUStructRegistry::registerStruct(std::shared_ptr<const MVGPUStruct> gpuStruct) {
    std::lock_guard guard(mutex_);
    MVAssert(!structs_.count(gpuStruct->name()), "Tried to register struct '%s' which is already registered",
             gpuStruct->name().c_str());
    structs_[gpuStruct->name()] = std::move(gpuStruct);
}

std::shared_ptr<const MVGPUStruct> MVGPUStructRegistry::structForName(const std::string& name) const {
    std::lock_guard guard(mutex_);
    auto it = structs_.find(name);
    return it == structs_.end() ? nullptr : it->second;
}
