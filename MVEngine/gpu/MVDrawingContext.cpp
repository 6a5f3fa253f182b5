/*
 * Turns a program, a vertex array and a map of textures into draws. The constructor checks the
 * uniforms and ties the attributes to their indices once; after that both draw methods go through
 * drawUsingBlock, which nests the bindings as program, textures, vertex array, then the block. The
 * texture map may change between draws and is read anew at each one.
 */
#include "MVEngine/gpu/MVDrawingContext.h"

#include <vector>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

MVDrawingContext::MVDrawingContext(std::shared_ptr<MVProgram> program, std::shared_ptr<MVVertexArray> vertexArray,
                                   const UniformToTexture& uniformToTexture) {
    MVParameterAssert(program);
    MVParameterAssert(vertexArray);
    std::set<std::string> given;
    for (const auto& entry : uniformToTexture) given.insert(entry.first);
    // std::includes needs both ranges sorted alike, which is why the keys are first copied into a
    // set. Uniforms of the program may be left without a texture: {a} passes for a program with
    // {a, b}, while {a, c} fails.
    bool subset = std::includes(program->uniforms().begin(), program->uniforms().end(), given.begin(), given.end());
    MVAssert(subset,
             "At least one uniform does not exist in the given program (given uniforms: %s, uniforms in program: %s)",
             MVStringFromNameSet(given).c_str(), MVStringFromNameSet(program->uniforms()).c_str());
    // Runs before the moves below, which leave both parameters null.
    attachProgramToVertexArray(*program, *vertexArray);
    program_ = std::move(program);
    vertexArray_ = std::move(vertexArray);
    uniformToTexture_ = uniformToTexture;
}

void MVDrawingContext::attachProgramToVertexArray(const MVProgram& program, MVVertexArray& vertexArray) {
    std::map<std::string, unsigned> attributeToIndex;
    for (const std::string& attribute : program.attributes())
        attributeToIndex[attribute] = program.attributeForName(attribute);
    vertexArray.attachAttributesToIndices(attributeToIndex);
}

void MVDrawingContext::attachUniformToTexture(const std::string& uniform, std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture);
    MVAssert(program_->containsUniform(uniform), "Given uniform '%s' is not one of the program's uniforms: %s",
             uniform.c_str(), MVStringFromNameSet(program_->uniforms()).c_str());
    uniformToTexture_[uniform] = std::move(texture);
}

void MVDrawingContext::detachUniformFromTexture(const std::string& uniform) {
    uniformToTexture_.erase(uniform);
}

void MVDrawingContext::drawUsingBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
    program_->bindAndExecute([&] {
        // Each texture's unbind restores its unit's binding and makes that unit active, which is
        // the unit this draw chose; the unit that was active before is put back at the end.
        GLint activeUnit = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        std::vector<std::pair<MVTexture*, bool>> boundTextures;
        // Closes the brackets and restores the bindings in reverse order, also when something throws.
        auto release = [&] {
            for (auto it = boundTextures.rbegin(); it != boundTextures.rend(); ++it) {
                if (it->second) it->first->endSamplingWithGPU();
                it->first->unbind();
            }
            boundTextures.clear();
            glActiveTexture(static_cast<GLenum>(activeUnit));
        };
        try {
            unsigned unit = 0;
            // The map iterates in name order, so units follow the names: with "mask" and "source"
            // attached, "mask" gets unit 0 and "source" unit 1. The list above holds raw pointers,
            // so the map has to keep its entries until release() has run: a block must not attach
            // or detach textures of this object.
            for (const auto& [uniform, texture] : uniformToTexture_) {
                glActiveTexture(GL_TEXTURE0 + unit);
                texture->bind();
                // Recorded as bound but not yet sampling, so that if beginSamplingWithGPU throws,
                // release() unbinds this texture without ending a bracket that never opened.
                boundTextures.emplace_back(texture.get(), false);
                texture->beginSamplingWithGPU();
                boundTextures.back().second = true;
                program_->setObjectForKeyedSubscript(pf::Value(unit), uniform);
                ++unit;
            }
            vertexArray_->bindAndExecute(block);
        } catch (...) {  // releases the bound textures, then passes the exception on
            release();
            throw;
        }
        release();
    });
}

void MVDrawingContext::drawWithMode(unsigned mode) {
    drawUsingBlock([&] { glDrawArrays(mode, 0, vertexArray_->count()); });
}

void MVDrawingContext::drawElements(const MVIndicesArray& indices, unsigned mode) {
    drawUsingBlock([&] {
        // The index buffer is bound inside the vertex array's binding, and the null pointer is
        // then a byte offset of 0 into that buffer, not an address.
        indices.arrayBuffer()->bindAndExecute(
            [&] { glDrawElements(mode, static_cast<GLsizei>(indices.count()), indices.type(), nullptr); });
    });
}
