#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class MVIndicesArray;
class MVProgram;
class MVTexture;
class MVVertexArray;

// Binds a program to a vertex array once and turns a draw into one GL draw call: the program
// bound, each attached texture on its own unit inside its sampling bracket with its sampler
// uniform pointing at the unit, the vertex array bound; afterwards every binding is as before.
// It does not touch the framebuffer, the viewport or blending.
class MVDrawingContext {
public:
    using UniformToTexture = std::map<std::string, std::shared_ptr<MVTexture>>;

    // Every key of the map must be a uniform of the program, and the vertex array's attributes
    // exactly the program's.
    MVDrawingContext(std::shared_ptr<MVProgram> program, std::shared_ptr<MVVertexArray> vertexArray,
                     const UniformToTexture& uniformToTexture = {});

    // The texture the uniform samples from the next draw on, replacing the one it sampled before.
    void attachUniformToTexture(const std::string& uniform, std::shared_ptr<MVTexture> texture);
    void detachUniformFromTexture(const std::string& uniform);

    // glDrawArrays over all vertices.
    void drawWithMode(unsigned mode);
    // glDrawElements over the listed vertices.
    void drawElements(const MVIndicesArray& indices, unsigned mode);
    // Runs the block with the program, the textures and the vertex array bound.
    void drawUsingBlock(const std::function<void()>& block);

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    const std::shared_ptr<MVVertexArray>& vertexArray() const { return vertexArray_; }
    const UniformToTexture& uniformToTexture() const { return uniformToTexture_; }

private:
    static void attachProgramToVertexArray(const MVProgram& program, MVVertexArray& vertexArray);

    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVVertexArray> vertexArray_;
    UniformToTexture uniformToTexture_;
};
