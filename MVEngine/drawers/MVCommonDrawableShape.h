#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/drawers/MVDrawableShape.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/ClassDescription.h"

class MVArrayBuffer;
class MVDrawingContext;
class MVProgram;
class MVShapeDrawerParams;
class MVVertexArray;
class MVVertexArrayElement;

// One corner of a shape's quad. The fragment test works on `offset`, the corner in the
// coordinates of the line (or ellipse) it belongs to, against the two bounds.
struct MVCommonDrawableShapeVertex {
    MVVector2 position;      // local coordinates of the shape
    MVVector2 offset;        // the same corner in the line's (or ellipse's) coordinates
    MVVector4 lineBounds;    // extent of the stroked or filled region in offset coordinates
    MVVector4 shadowBounds;  // extent of the shadow region
    MVVector4 color;         // stroke or fill; transparent in shadow vertices
    MVVector4 shadowColor;   // transparent in stroke vertices
};
static_assert(sizeof(MVCommonDrawableShapeVertex) == 80);

// A quad of four vertices, covered by the triangles (0, 1, 2) and (1, 3, 2).
struct MVCommonDrawableShapeSegment {
    std::array<MVCommonDrawableShapeVertex, 4> vertices{};
    MVCommonDrawableShapeVertex& operator[](std::size_t i) { return vertices[i]; }
    const MVCommonDrawableShapeVertex& operator[](std::size_t i) const { return vertices[i]; }
};

using MVCommonDrawableShapeVertices = std::vector<MVCommonDrawableShapeVertex>;

// Appends a copy of the vertex without its colour (only its shadow shows).
void MVAddShadowVertex(const MVCommonDrawableShapeVertex& vertex, MVCommonDrawableShapeVertices* shadowVertices);
// Appends a copy of the vertex without its shadow colour (only its stroke or fill shows).
void MVAddStrokeVertex(const MVCommonDrawableShapeVertex& vertex, MVCommonDrawableShapeVertices* strokeVertices);
// Appends the segment's two triangles to the shadow list (when given) and then to the stroke list.
void MVAddSegment(const MVCommonDrawableShapeSegment& segment, MVCommonDrawableShapeVertices* strokeVertices,
                  MVCommonDrawableShapeVertices* shadowVertices);

// The base of the shape drawer's shapes. A shape owns its geometry as two lists of GPU vertices,
// the shadows and the strokes (uploaded in this order, so every shadow of a shape lies under every
// stroke of it), its own copy of the drawing parameters, its opacity, translation and rotation,
// and the GPU objects that draw it. The program turns each vertex's offset and bounds into an
// anti-aliased line or fill with a shadow band, so no round or soft edge is tessellated on the
// CPU. Shapes write premultiplied colours and set no blending of their own: with blending off,
// fragments that would write nothing are discarded, so that a shape's strokes do not wipe out its
// shadows.
//
// Programs are compiled once per shape class and sharegroup and kept in a cache shared by all
// shapes, until clearPrograms(). Shapes are made with make<Shape>(...), which runs the creation
// steps after construction. Each shape uses the cached program as a user of its own (uniform
// values apart); the cache may be used from several threads.
class MVCommonDrawableShape : public pf::Object, public MVDrawableShape {
    PF_CLASS(MVCommonDrawableShape, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    // The shape interface's opacity; the drawer overwrites it with its own before each draw.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0)

    template <class Shape, class... Arguments>
    static std::shared_ptr<Shape> make(const std::shared_ptr<MVShapeDrawerParams>& params, Arguments&&... arguments) {
        auto shape = std::make_shared<Shape>(std::forward<Arguments>(arguments)...);
        shape->initWithParams(params);
        return shape;
    }

    // Draws with the projection of the drawing frame for the target (on screen or not).
    void drawInFramebufferWithSize(cv::Size2d framebufferSize) override;

    const std::shared_ptr<MVShapeDrawerParams>& params() const { return params_; }
    void setParams(std::shared_ptr<MVShapeDrawerParams> params) { params_ = std::move(params); }
    // The lists themselves, to be appended to.
    MVCommonDrawableShapeVertices& strokeVertices() { return strokeVertices_; }
    MVCommonDrawableShapeVertices& shadowVertices() { return shadowVertices_; }
    const std::shared_ptr<MVProgram>& program() const { return program_; }
    void setProgram(std::shared_ptr<MVProgram> program) { program_ = std::move(program); }
    const std::shared_ptr<MVDrawingContext>& context() const { return context_; }
    void setContext(std::shared_ptr<MVDrawingContext> context) { context_ = std::move(context); }
    const std::shared_ptr<MVArrayBuffer>& arrayBuffer() const { return arrayBuffer_; }
    void setArrayBuffer(std::shared_ptr<MVArrayBuffer> arrayBuffer) { arrayBuffer_ = std::move(arrayBuffer); }
    pf::Point translation() const override { return translation_; }
    void setTranslation(pf::Point translation) override { translation_ = translation; }
    double rotationAngle() const override { return rotationAngle_; }
    void setRotationAngle(double angle) override { rotationAngle_ = angle; }

    // Empties the program cache; shapes that hold a program keep it.
    static void clearPrograms();

    // Creation steps, in order: a copy of the parameters (defaults when none), opacity 1, the
    // class's program, a stream-draw buffer, and the drawing context over them.
    void initWithParams(const std::shared_ptr<MVShapeDrawerParams>& params);

protected:
    MVCommonDrawableShape() = default;

    std::shared_ptr<MVProgram> cachedProgram();
    std::shared_ptr<MVDrawingContext> createDrawingContext();
    std::shared_ptr<MVVertexArray> createVertexArray();
    std::shared_ptr<MVVertexArrayElement> createVertexArrayElementWithArrayBuffer(
        const std::shared_ptr<MVArrayBuffer>& arrayBuffer);
    static std::map<std::string, std::string> attributeMapFromArray(const std::vector<std::string>& attributes);
    std::shared_ptr<MVArrayBuffer> createArrayBuffer();

    // Hooks of the subclasses.
    virtual std::shared_ptr<MVProgram> createProgram();
    virtual std::string vertexShaderStructName() const;
    virtual std::vector<std::string> vertexShaderAttributes() const;
    // Hands the shadow list and then the stroke list to the buffer, without copying.
    virtual void updateBuffer();
    // Uploads, sets the uniforms and draws the buffer's triangles in one call, with the winding
    // of the drawing frame.
    virtual void drawWithClockwiseFrontFacingPolygons(bool clockwise);
    // "modelview": translate × rotate about z; "opacity".
    virtual void setUniforms();
    void setProjectionForFramebufferWithSize(cv::Size2d size);
    void setProjectionForScreenFramebufferWithSize(cv::Size2d size);
    void drawBuffer(bool clockwise);

private:
    MVCommonDrawableShapeVertices strokeVertices_;
    MVCommonDrawableShapeVertices shadowVertices_;
    std::shared_ptr<MVShapeDrawerParams> params_;
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVDrawingContext> context_;
    std::shared_ptr<MVArrayBuffer> arrayBuffer_;
    double rotationAngle_ = 0;
    pf::Point translation_{0, 0};
};
