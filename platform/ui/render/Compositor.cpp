/*
 * Draws a tree of layers with OpenGL ES into a framebuffer of its own, then either reads the
 * pixels back as an image or copies them to a window surface. The entry points make the
 * compositor's context current, and draw() resets the per-frame state that the rest share.
 * drawLayer() and drawContents() call each other down the tree, passing on a transform to pixels
 * and a multiplied opacity, and paint a layer's background, image, GL drawable, sublayers and
 * border in that order. Nested clips are counted in the stencil buffer, while translucent groups
 * and masks go through offscreen framebuffers. Textures for layers and images are kept from frame
 * to frame and dropped in evict(), after drawing.
 */
#include "platform/ui/render/Compositor.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/foundation/LogSink.h"
#include "platform/graphics/GLFrameGate.h"
#include "platform/graphics/PixelConversion.h"
#include "platform/ui/render/CompositorShaders.h"
#include "platform/ui/render/CompositorTextures.h"
#include "platform/ui/render/GLLayer.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/LayerRenderer.h"
#include "platform/ui/views/UIError.h"

namespace pf {

namespace {

Error uiError(UIErrorCode code, std::string message) {
    return Error(UIErrorDomain, code, std::move(message));
}

// The shaders, texture entries and uploads, by their short names.
using namespace compositing;

}  // namespace

// Holds the GL objects and the state of the frame in progress. Its methods act on whichever
// context is current, so the compositor's must be made current first. It has no destructor that
// frees GL objects: tearDown() has to be called for that.
struct Compositor::Impl {
    // A location stays -1 when the linked program has no such input. quad() and textured() test
    // some of them for that before setting a value.
    struct Program {
        GLuint id = 0;
        GLint aPosition = -1, aTexCoord = -1;
        GLint uColor = -1, uOpacity = -1, uTexture = -1, uOpaque = -1, uMask = -1;
    };
    // The values index both `programs` and the shader list in setUp(), so the two orders must stay
    // the same.
    enum Kind { Solid, Bitmap, RGBA, Mask, Masked, KindCount };
    Program programs[KindCount];
    // Mirrors glUseProgram so that repeated binds are skipped. quad() takes the attribute
    // locations from it, so use() has to come before quad().
    const Program* active = nullptr;
    // Mirrors GL_BLEND. Code that switches blending without going through setBlending() must
    // update this too, as draw() does.
    bool blending = true;
    GLuint framebuffer = 0, colorTexture = 0, stencil = 0;
    int fbWidth = 0, fbHeight = 0;
    // Both maps are keyed by address, which a new object may reuse after the old one dies. The
    // weak owner in the entry tells the two apart, and the maps do not keep layers or images
    // alive.
    std::unordered_map<const Layer*, CacheEntry> cache;
    std::unordered_map<const Image*, ImageTexture> images;
    // Goes up by one per draw() and is stamped on the entries used, which gives evict() their age
    // in frames.
    std::uint64_t frameNumber = 0;
    // Zero until the first image upload asks GL for it.
    GLint maxTextureSide = 0;

    // The frame being drawn.
    int width = 0, height = 0;
    // `scale` is the pixels per layer unit at which bitmaps are rendered, and `time` is the moment
    // at which animated layers are sampled.
    double scale = 1, time = 0;
    // The number of clips around the current drawing within the current framebuffer, which is also
    // the stencil value a pixel must hold to be drawn. It stops at 255, the largest value of an
    // 8-bit stencil.
    int depth = 0;
    // Drawing ends where this layer would begin (see Frame::stopAt).
    const Layer* stopAt = nullptr;
    // Once set, drawLayer() returns at once for later layers and drawContents() leaves out the
    // borders of their ancestors, while clips and groups already open are still closed in order.
    bool stopped = false;
    // Points at the compositor's statistics. quad() counts through it without a check, so it must
    // be set before anything is drawn.
    Statistics* stats = nullptr;
    const GLSharegroup* sharegroup = nullptr;

    // Compiles and links one program and looks up its inputs. If linking fails, `p.id` stays set,
    // and tearDown() deletes the program.
    Status link(Program& p, const char* fragmentSource, std::string& log) {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, log);
        if (!vs) return uiError(UIErrorGLUnavailable, "The compositor's vertex shader does not compile: " + log);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
        if (!fs) {
            glDeleteShader(vs);
            return uiError(UIErrorGLUnavailable, "A compositor fragment shader does not compile: " + log);
        }
        p.id = glCreateProgram();
        glAttachShader(p.id, vs);
        glAttachShader(p.id, fs);
        glLinkProgram(p.id);
        // A shader that is attached is only marked for deletion here and goes away with the
        // program, so there are no shader names to keep.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) return uiError(UIErrorGLUnavailable, "The compositor's shaders do not link.");
        p.aPosition = glGetAttribLocation(p.id, "a_position");
        p.aTexCoord = glGetAttribLocation(p.id, "a_texCoord");
        p.uColor = glGetUniformLocation(p.id, "u_color");
        p.uOpacity = glGetUniformLocation(p.id, "u_opacity");
        p.uTexture = glGetUniformLocation(p.id, "u_texture");
        p.uOpaque = glGetUniformLocation(p.id, "u_opaque");
        p.uMask = glGetUniformLocation(p.id, "u_mask");
        return {};
    }

    // Stops at the first program that fails. Those already linked stay in `programs` until
    // tearDown().
    Status setUp() {
        std::string log;
        const char* sources[KindCount] = {kSolidShader, kBitmapShader, kRGBAShader, kMaskShader, kMaskedShader};
        for (int k = 0; k < KindCount; ++k)
            if (auto s = link(programs[k], sources[k], log); !s) return s;
        return {};
    }

    const Program& use(Kind kind) {
        const Program& p = programs[kind];
        if (active != &p) {
            glUseProgram(p.id);
            active = &p;
        }
        return p;
    }

    void setBlending(bool on) {
        if (blending == on) return;
        on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        blending = on;
    }

    // Needs the compositor's context current, since the names deleted here mean nothing without
    // it.
    void tearDown() {
        for (auto& [layer, entry] : cache) release(entry);
        cache.clear();
        for (auto& [image, entry] : images) deleteTexture(entry.texture);
        images.clear();
        releaseOffscreens();
        deleteTexture(colorTexture);
        if (stencil) glDeleteRenderbuffers(1, &stencil);
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        for (auto& p : programs)
            if (p.id) glDeleteProgram(p.id);
    }

    // Keeps the frame's colour texture and stencil while the size is unchanged, and otherwise
    // gives the same GL names new storage. A refused size leaves the existing target as it was.
    // The framebuffer is left bound after a rebuild but not when nothing changed, so draw() binds
    // it either way.
    Status ensureFramebuffer(int w, int h) {
        if (framebuffer && fbWidth == w && fbHeight == h) return {};
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        if (w <= 0 || h <= 0 || w > maxSize || h > maxSize)
            return uiError(UIErrorRenderFailed, "A frame of " + std::to_string(w) + " x " + std::to_string(h) +
                                                    " pixels cannot be drawn (GL allows up to " +
                                                    std::to_string(maxSize) + ").");
        if (!framebuffer) glGenFramebuffers(1, &framebuffer);
        if (!colorTexture) glGenTextures(1, &colorTexture);
        if (!stencil) glGenRenderbuffers(1, &stencil);
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has no mipmaps and GL's default reducing filter needs them, so without this
        // it could not be sampled. Nearest suits a texture that is copied pixel for pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Forgetting the size makes the next call build the storage again instead of taking
            // the incomplete framebuffer for a ready one.
            fbWidth = fbHeight = 0;
            return uiError(UIErrorRenderFailed, "The compositor's framebuffer is incomplete.");
        }
        fbWidth = w;
        fbHeight = h;
        return {};
    }

    // One rect of layer coordinates through `m` (to pixels), with a texture coordinate per corner
    // (top-left, top-right, bottom-left, bottom-right).
    void quad(const AffineTransform& m, const Rect& r, const std::array<float, 8>& uv) {
        // This order suits both the texture coordinates and the triangle strip, which makes its
        // two triangles from corners 0-1-2 and 1-2-3.
        const Point corners[4] = {
            {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
        float data[16];
        for (int i = 0; i < 4; ++i) {
            const Point p = m.apply(corners[i]);
            // Pixels become GL's -1 to 1 range: in a frame 200 wide, x = 50 gives 2 * 50 / 200 - 1
            // = -0.5. y is not negated, so the frame's top row becomes the framebuffer's first
            // row, which renderImage() and the scissor boxes count on.
            data[i * 4 + 0] = float(2 * p.x / width - 1);
            data[i * 4 + 1] = float(2 * p.y / height - 1);
            data[i * 4 + 2] = uv[std::size_t(i * 2)];
            data[i * 4 + 3] = uv[std::size_t(i * 2 + 1)];
        }
        // Vertices from client memory: rewriting one buffer object for every quad would make a
        // driver that queues drawing (Mesa's software rasteriser) finish each quad first.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // A vertex is four floats, 16 bytes: position, then texture coordinate. The array may live
        // on the stack because glDrawArrays has read client memory by the time it returns.
        glEnableVertexAttribArray(GLuint(active->aPosition));
        glVertexAttribPointer(GLuint(active->aPosition), 2, GL_FLOAT, GL_FALSE, 16, data);
        // A program without this attribute has -1 here, which as an unsigned index would be an
        // invalid one.
        if (active->aTexCoord >= 0) {
            glEnableVertexAttribArray(GLuint(active->aTexCoord));
            glVertexAttribPointer(GLuint(active->aTexCoord), 2, GL_FLOAT, GL_FALSE, 16, data + 2);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++stats->quads;
    }

    // Corner coordinates for a texture whose first row belongs at the rect's minY.
    static constexpr std::array<float, 8> kTopDown = {0, 0, 1, 0, 0, 1, 1, 1};
    // The same with v swapped, for a texture whose first row belongs at the rect's maxY, as with a
    // GL layer's drawable.
    static constexpr std::array<float, 8> kBottomUp = {0, 1, 1, 1, 0, 0, 1, 0};

    // Fills a rect with a colour. The colour is premultiplied, as the blend function in draw()
    // expects: red 1 with alpha 0.5 at opacity 0.5 is sent as (0.25, 0, 0, 0.25). With a final
    // alpha of 1 nothing behind shows, so blending is switched off.
    void solid(const AffineTransform& m, const Rect& r, const Color& c, double opacity) {
        const double a = c.alpha * opacity;
        const Program& p = use(Solid);
        glUniform4f(p.uColor, float(c.red * a), float(c.green * a), float(c.blue * a), float(a));
        setBlending(a < 1);
        quad(m, r, kTopDown);
    }

    // Selects the program and the blending in textured(). RGBA and OpaqueRGBA share one program
    // and differ in `u_opaque`.
    enum class Texture { Bitmap, RGBA, OpaqueRGBA, Mask };
    void textured(const AffineTransform& m, const Rect& r, GLuint texture, Texture kind, double opacity,
                  const std::array<float, 8>& uv) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        const Program& p = use(kind == Texture::Bitmap ? Bitmap : kind == Texture::Mask ? Mask : RGBA);
        glUniform1i(p.uTexture, 0);
        if (p.uOpacity >= 0) glUniform1f(p.uOpacity, float(opacity));
        if (p.uOpaque >= 0) glUniform1f(p.uOpaque, kind == Texture::OpaqueRGBA ? 1.0f : 0.0f);
        // A mask is drawn with colour writes off, so blending has nothing to do there. An opaque
        // texture may replace what is behind it, but only at full opacity; at 0.5 it still has to
        // blend.
        setBlending(kind != Texture::Mask && !(kind == Texture::OpaqueRGBA && opacity >= 1));
        quad(m, r, uv);
    }

    // The stencil test is needed only inside clips.
    void setStencilDepth(int d) {
        // A pixel holds the number of nested clips it lies in, so testing for equality keeps what
        // is inside all of them. At depth 2, a pixel within the outer clip but outside the inner
        // one holds 1 and is rejected.
        if (d == 0) {
            glDisable(GL_STENCIL_TEST);
        } else {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, d, 0xFF);
        }
    }

    // Finds or makes the layer's entry. The layer must be owned by a shared_ptr, or the owner
    // stays empty and the entry is thrown away at each lookup. The reference survives the drawing
    // of sublayers, because an unordered_map does not move its elements when others are added and
    // evict() runs after the tree is done.
    CacheEntry& entryFor(const Layer& model) {
        CacheEntry& e = cache[&model];
        // True for a fresh entry, whose owner is empty, and for one left by a dead layer at the
        // same address. Without this the new layer could be shown with the old one's bitmap.
        if (e.owner.lock().get() != &model) {
            release(e);
            e = CacheEntry{};
            e.owner = model.weak_from_this();
        }
        e.lastUsed = frameNumber;
        return e;
    }

    // The part's texture, drawn anew when the content changed (always for animated content).
    const TextureEntry* bitmap(CacheEntry& e, Layer& shown, LayerRenderer::Part part) {
        // `below` serves for the All, Below and Background parts, whichever the layer needs now.
        // The part is therefore compared as well: a layer that gains its first sublayer goes from
        // All to Below and must lose the border from this bitmap, even at the same version.
        TextureEntry& t = part == LayerRenderer::Part::Border ? e.border : e.below;
        const std::uint64_t version = shown.contentVersion();
        // A version of 0 never matches, so such content is drawn anew at each call. A change of
        // scale also redraws, as the bitmap's pixels would no longer fit the frame's.
        if (t.valid && version != 0 && t.version == version && t.part == part && t.scale == scale) return &t;
        auto drawn = LayerRenderer::render(shown, scale, part);
        ++stats->bitmapsRendered;
        if (!drawn) {
            // The old texture may remain but is not used again until a render succeeds. Callers
            // skip the part when they get null.
            t.valid = false;
            return nullptr;
        }
        upload(t.texture, t.width, t.height, drawn->pixels);
        t.rect = drawn->rect;
        t.version = version;
        t.part = part;
        t.scale = scale;
        t.valid = true;
        return &t;
    }

    // The image's texture, uploaded the first time it is shown.
    ImageTexture* imageTexture(const std::shared_ptr<Image>& image) {
        ImageTexture& t = images[image.get()];
        // Also true for a new entry, and for a new image at a dead one's address, whose old
        // texture must not be shown.
        if (t.owner.lock() != image) {
            deleteTexture(t.texture);
            t = ImageTexture{};
            t.owner = image;
        }
        t.lastUsed = frameNumber;
        if (t.texture) return &t;
        if (!maxTextureSide) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
        // Keeps the limit passed on at 1 or more, even if GL left the queried value at 0.
        const cv::Mat pixels = premultipliedPixels(*image, std::max(1, int(maxTextureSide)));
        upload(t.texture, t.width, t.height, pixels);
        ++stats->imagesUploaded;
        return &t;
    }

    // The contents image as a texture, placed by the gravity and cut by the stretchable centre,
    // between the background and the border; clipped to the (rounded) bounds when the layer masks
    // to them.
    void contentsImage(CacheEntry& e, const Layer& shown, const AffineTransform& m, double opacity) {
        const auto slices = LayerRenderer::contentsSlices(shown);
        if (slices.empty()) return;
        ImageTexture* image = imageTexture(shown.contents());
        if (!image || !image->texture) return;
        const GLuint texture = image->texture;
        // Texels a pixel along the layer's axes, for the most reduced of its parts.
        const double pixelsX = std::hypot(m.a, m.b), pixelsY = std::hypot(m.c, m.d);
        // `pixelsX` and `pixelsY` are the pixel lengths of one unit along the layer's axes,
        // whatever the rotation: at scale 2 turned by 90 degrees, a = 0 and b = 2 still give 2.
        // drawLayer() has turned away collapsed transforms, so neither is zero.
        double texelsPerPixel = 0;
        for (const auto& slice : slices) {
            // An empty destination would divide by zero below. The negated form skips NaN sizes
            // too.
            if (!(slice.destination.width() > 0 && slice.destination.height() > 0)) continue;
            // Source rects are fractions of the image. A slice with the full width of a 400-texel
            // image, shown 100 units wide at 2 pixels a unit, has 400 / 200 = 2 texels a pixel.
            // The largest ratio of the slices and axes counts, as they share one texture.
            texelsPerPixel =
                std::max({texelsPerPixel,
                          slice.source.width() * image->width / (slice.destination.width() * pixelsX),
                          slice.source.height() * image->height / (slice.destination.height() * pixelsY)});
        }
        if (mipmapIfMinified(*image, texelsPerPixel)) ++stats->imagesMipmapped;
        // At depth 255 the stencil cannot count another clip, so the corners stay square there;
        // the cut to the bounds below still applies.
        const bool rounded = shown.masksToBounds() && shown.cornerRadius() > 0 && depth < 255;
        if (rounded) {
            // The order matters: clip() tests against the depth outside, so the depth goes up
            // after pushing and down before popping. clip() also leaves its own stencil test in
            // force, hence the setStencilDepth() after each.
            clip(e, shown, m, true);
            ++depth;
            setStencilDepth(depth);
        }
        for (const auto& slice : slices) {
            const Rect& d = slice.destination;
            Rect r = d;
            // A square clip is a cut of the texture; a rounded one goes through the stencil.
            if (shown.masksToBounds()) r = d.intersection(shown.bounds());
            if (r.isEmpty()) continue;
            // A part of a stretchable image samples its own texels only (half a texel in from its
            // edges), as Cairo draws each part by itself: its neighbours do not bleed in.
            Rect src = slice.source;
            if (slices.size() > 1) {
                // Moves both ends in by half a texel: with 100 texels, 0.2 to 0.5 becomes 0.205 to
                // 0.495. A range of one texel or less would turn inside out, so it shrinks to its
                // middle instead.
                const auto inset = [](double a, double b, int texels) {
                    const double half = 0.5 / std::max(1, texels);
                    return b - a > 2 * half ? std::pair{a + half, b - half} : std::pair{(a + b) / 2, (a + b) / 2};
                };
                const auto [x0, x1] = inset(src.minX(), src.maxX(), image->width);
                const auto [y0, y1] = inset(src.minY(), src.maxY(), image->height);
                src = Rect::make(x0, y0, x1 - x0, y1 - y0);
            }
            // Maps positions in the whole destination to the source, so a cut rect shows the
            // matching part and not a squeezed image: for a destination from 0 to 100 cut to 25 to
            // 100 and a source from 0 to 1, u runs from 0.25 to 1. The division is sound because
            // an empty `r` was skipped above.
            const auto u = [&](double x) { return float(src.minX() + (x - d.minX()) / d.width() * src.width()); };
            const auto v = [&](double y) { return float(src.minY() + (y - d.minY()) / d.height() * src.height()); };
            const float u0 = u(r.minX()), u1 = u(r.maxX()), v0 = v(r.minY()), v1 = v(r.maxY());
            textured(m, r, texture, Texture::RGBA, opacity, {u0, v0, u1, v0, u0, v1, u1, v1});
        }
        if (rounded) {
            --depth;
            clip(e, shown, m, false);
            setStencilDepth(depth);
        }
    }

    // Narrows the stencil to the layer's (rounded) bounds, or widens it back.
    void clip(CacheEntry& e, const Layer& shown, const AffineTransform& m, bool push) {
        // Draws the clip's shape into the stencil alone. A push raises pixels holding `depth` by
        // one, and the caller then increments `depth`. A pop comes after the caller's decrement
        // and lowers those holding `depth + 1`. Pushes and pops must pair up with the same shape,
        // or stray counts would spoil later clips in this framebuffer.
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_EQUAL, push ? depth : depth + 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, push ? GL_INCR : GL_DECR);
        const double radius = shown.cornerRadius();
        if (radius <= 0) {
            solid(m, shown.bounds(), Color::white(), 1);
        } else {
            ClipEntry& c = e.clip;
            // The shape depends on the bounds, the radius and the scale alone, so one mask bitmap
            // serves until one of them changes, whatever happens to the layer's content.
            if (!c.texture || c.bounds != shown.bounds() || c.radius != radius || c.scale != scale) {
                // A throwaway layer with a white background gives the rounded shape through the
                // same renderer that draws the layers' own corners.
                auto mask = Layer::make();
                mask->setBounds(shown.bounds());
                mask->setCornerRadius(radius);
                mask->setBackgroundColor(Color::white());
                auto drawn = LayerRenderer::render(*mask, scale, LayerRenderer::Part::Below);
                ++stats->bitmapsRendered;
                if (drawn) {
                    upload(c.texture, c.width, c.height, drawn->pixels);
                    c.rect = drawn->rect;
                }
                c.bounds = shown.bounds();
                c.radius = radius;
                c.scale = scale;
            }
            if (c.texture) textured(m, c.rect, c.texture, Texture::Mask, 1, kTopDown);
        }
        // Colour writes must come back before anything else is drawn. The stencil function is left
        // as set above, so callers have to choose theirs again.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    // A translucent layer with sublayers (or with a border over its own content) is drawn as a
    // group: into a framebuffer of its own at full opacity, then onto the frame at its opacity,
    // so that its parts do not show through one another.
    static bool needsGroup(const Layer& shown, const Layer& model) {
        // A mask needs the layer in a texture of its own, even at full opacity. For the rest, the
        // harm of drawing apart is double cover: two opaque parts drawn one over the other at 0.5
        // hide 0.5 + 0.5 * 0.5 = 0.75 of what is behind, not 0.5.
        if (shown.mask()) return true;
        if (shown.opacity() >= 1) return false;
        if (!model.sublayers().empty()) return true;
        // A contents image drawn apart lies over the background and under the border.
        if (LayerRenderer::drawsContentsApart(shown))
            return !LayerRenderer::isEmpty(shown, LayerRenderer::Part::Background) ||
                   !LayerRenderer::isEmpty(shown, LayerRenderer::Part::Border);
        return !LayerRenderer::isEmpty(shown, LayerRenderer::Part::Border) &&
               !LayerRenderer::isEmpty(shown, LayerRenderer::Part::Below);
    }

    // The target of one level of group nesting. It is as large as the frame, so that a pixel has
    // the same coordinates in both and transforms need no change. Groups at the same level use it
    // in turn.
    struct Offscreen {
        GLuint framebuffer = 0, texture = 0, stencil = 0;
        int width = 0, height = 0;
    };
    std::vector<Offscreen> offscreens;
    // The next free level: a group takes this one and raises it while its contents are drawn.
    int groupLevel = 0;
    // The framebuffer that drawing should go to, kept so that offscreen() can bind it again after
    // building another.
    GLuint currentFramebuffer = 0;
    // Groups nested deeper than this are drawn straight into the enclosing target, with the
    // opacity applied to their parts one by one.
    static constexpr int kMaxGroupLevels = 8;

    // Returns the level's target, building it on first use and after a change of frame size. The
    // pointer is good until a call for a higher level, which may resize the list and move its
    // elements.
    Offscreen* offscreen(int level) {
        if (int(offscreens.size()) <= level) offscreens.resize(std::size_t(level) + 1);
        Offscreen& o = offscreens[std::size_t(level)];
        if (o.framebuffer && o.width == width && o.height == height) return &o;
        if (!o.framebuffer) {
            glGenFramebuffers(1, &o.framebuffer);
            glGenTextures(1, &o.texture);
            glGenRenderbuffers(1, &o.stencil);
        }
        glBindTexture(GL_TEXTURE_2D, o.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, o.stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o.stencil);
        // Building the storage bound the new framebuffer, and the caller may be in the middle of
        // drawing into another.
        glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
        o.width = width;
        o.height = height;
        return &o;
    }

    // Where a layer and its sublayers can draw, in frame pixels (`m` maps the layer's coordinates
    // to pixels): each one's bounds, grown by its border and by its shadow's blur and offset.
    void coverage(const Layer& model, const AffineTransform& m, Rect& box) const {
        // Samples animated layers at the same time as drawLayer(), so the box fits what is really
        // drawn.
        std::shared_ptr<Layer> presentation;
        const Layer* shown = &model;
        if (model.hasAnimations()) {
            presentation = model.presentationLayerAt(time);
            shown = presentation.get();
        }
        // Leaves out the sublayers too, as drawLayer() does.
        if (shown->isHidden() || shown->opacity() <= 0) return;
        // The wider of border and shadow counts. A shadow of radius 4 and offset (0, 2) reaches 3
        // * 4 + 0 + 2 = 14 units, taken on all four sides.
        double grow = std::max(0.0, shown->borderWidth());
        if (shown->shadowOpacity() > 0)
            grow = std::max(grow, 3 * shown->shadowRadius() + std::fabs(shown->shadowOffset().width) +
                                      std::fabs(shown->shadowOffset().height));
        const Rect drawn = shown->drawsContent() ? shown->drawingExtent() : shown->bounds();
        box = box.unionWith(m.applyToRect(drawn.insetBy(-grow, -grow)));
        // Sublayers come from the model, since a presentation layer is used for the layer's own
        // values alone. Clips by masksToBounds are not considered, so the box can be larger than
        // what ends up visible.
        for (const auto& child : model.sublayers()) {
            std::shared_ptr<Layer> childShown =
                child->hasAnimations() ? child->presentationLayerAt(time) : std::shared_ptr<Layer>();
            const Layer& c = childShown ? *childShown : *child;
            coverage(*child, c.transformToSuperlayer().concatenating(m), box);
        }
    }

    // The scissor box in force (none outside groups); groups nest theirs inside it.
    std::optional<std::array<int, 4>> scissor;
    // The box holds edges (left, top, right, bottom) while glScissor takes an origin and a size:
    // {10, 20, 110, 70} becomes (10, 20, 100, 50). No flip in y is needed, as the framebuffer's
    // first row is the frame's top.
    void setScissor(const std::optional<std::array<int, 4>>& box) {
        scissor = box;
        if (!box) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor((*box)[0], (*box)[1], (*box)[2] - (*box)[0], (*box)[3] - (*box)[1]);
    }

    void releaseOffscreens() {
        for (auto& o : offscreens) {
            deleteTexture(o.texture);
            if (o.stencil) glDeleteRenderbuffers(1, &o.stencil);
            if (o.framebuffer) glDeleteFramebuffers(1, &o.framebuffer);
        }
        offscreens.clear();
    }

    // `parent` maps the superlayer's coordinates to pixels, and `parentOpacity` is the product of
    // the opacities above, or 1 directly inside a group. The root uses `parent` as it is, so its
    // own position and transform have no effect.
    void drawLayer(Layer& model, const AffineTransform& parent, double parentOpacity, bool isRoot) {
        if (stopped) return;
        if (&model == stopAt) {
            stopped = true;
            return;
        }
        model.markShown();
        // Owns the sampled copy that `shown` points at until the layer and its sublayers are
        // drawn. The model still serves for identity: the cache key, the sublayers and the
        // comparison with `stopAt`.
        std::shared_ptr<Layer> presentation;
        Layer* shown = &model;
        if (model.hasAnimations()) {
            presentation = model.presentationLayerAt(time);
            shown = presentation.get();
        }
        if (shown->isHidden() || shown->opacity() <= 0) return;
        const AffineTransform m = isRoot ? parent : shown->transformToSuperlayer().concatenating(parent);
        // A transform flattened to a line or a point covers no pixels, and it would lead to
        // divisions by zero in contentsImage().
        if (std::fabs(m.determinant()) < 1e-12) return;
        CacheEntry& e = entryFor(model);
        if (!needsGroup(*shown, model) || groupLevel >= kMaxGroupLevels) {
            drawContents(model, *shown, e, m, parentOpacity * shown->opacity());
            return;
        }
        // The group is cleared, drawn and composited only where it can draw (its pixels, within
        // the frame and any group around it), not over the whole frame.
        Rect area = Rect::null();
        coverage(model, m, area);
        // Edges in pixels, starting from the enclosing group's box so that a nested group cannot
        // reach outside it.
        std::array<int, 4> box = {0, 0, width, height};
        if (scissor) box = *scissor;
        if (!area.isNull()) {
            // Rounds outwards with a pixel to spare: an area from 10.4 to 20.2 gives 9 to 22.
            box[0] = std::max(box[0], int(std::floor(area.minX())) - 1);
            box[1] = std::max(box[1], int(std::floor(area.minY())) - 1);
            box[2] = std::min(box[2], int(std::ceil(area.maxX())) + 1);
            box[3] = std::min(box[3], int(std::ceil(area.maxY())) + 1);
        }
        if (area.isNull() || box[2] <= box[0] || box[3] <= box[1]) return;
        // Groups inside this one may add offscreens and move the list: this level's is looked up
        // again after its contents are drawn.
        const int level = groupLevel;
        Offscreen* o = offscreen(level);
        const GLuint outer = currentFramebuffer;
        const int outerDepth = depth;
        const auto outerScissor = scissor;
        // Raised before the contents are drawn, so that a group among the sublayers takes another
        // offscreen and does not clear this one.
        ++groupLevel;
        currentFramebuffer = o->framebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
        setScissor(box);
        glClearColor(0, 0, 0, 0);
        // The scissor limits the clear to the box. Outside it the offscreen may hold pixels from
        // earlier groups, so the quad that brings the group back must not go beyond the box.
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The offscreen's stencil starts from zero. Clips around the group are not applied inside
        // it but when its texture is drawn onto the outer target.
        depth = 0;
        setStencilDepth(0);
        // Full opacity here, because the layer's and its parents' are applied once, to the
        // finished texture.
        drawContents(model, *shown, e, m, 1);
        // A mask is drawn into the next level's offscreen over the same box; groups inside it
        // use the levels above.
        const bool masked = shown->mask() && level + 1 < kMaxGroupLevels;
        // At the last level there is no offscreen left for a mask, and the group is composited
        // without it.
        if (masked) {
            currentFramebuffer = offscreen(level + 1)->framebuffer;
            glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            depth = 0;
            setStencilDepth(0);
            // Two offscreens are in use now, the group's and the mask's.
            groupLevel = level + 2;
            // Finding `stopAt` inside the mask ends the mask's drawing but must not end that of
            // the tree.
            const bool wasStopped = stopped;
            drawLayer(*shown->mask(), m, 1, false);
            stopped = wasStopped;
        }
        // Puts back the outer target, its clip depth and its stencil test, so that the texture
        // drawn next is cut by the clips around the group.
        groupLevel = level;
        currentFramebuffer = outer;
        depth = outerDepth;
        glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
        setStencilDepth(depth);
        // The quad covers the box alone; the texture's rows match the frame's (both are drawn
        // the same way up), so the box's texture coordinates are its pixel span.
        const float u0 = float(box[0]) / float(width), u1 = float(box[2]) / float(width);
        // With a frame 400 high, a box from 100 to 300 gives v from 0.25 to 0.75, so texels fall
        // on their own pixels and nearest sampling loses nothing.
        const float v0 = float(box[1]) / float(height), v1 = float(box[3]) / float(height);
        const GLuint texture = offscreens[std::size_t(level)].texture;
        const Rect boxRect = Rect::make(box[0], box[1], box[2] - box[0], box[3] - box[1]);
        // The mask goes on texture unit 1 and the group on unit 0. Unit 0 is made active again
        // afterwards, because the code that fills textures and offscreens binds to the active
        // unit.
        if (masked) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, offscreens[std::size_t(level + 1)].texture);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            const Program& p = use(Masked);
            glUniform1i(p.uTexture, 0);
            glUniform1i(p.uMask, 1);
            glUniform1f(p.uOpacity, float(parentOpacity * shown->opacity()));
            setBlending(true);
            quad(AffineTransform::identity(), boxRect, {u0, v0, u1, v0, u0, v1, u1, v1});
            // Unit 1 lets go of the mask, so that no later pass draws into a texture still bound.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, 0);
            glActiveTexture(GL_TEXTURE0);
        } else {
            textured(AffineTransform::identity(), boxRect, texture, Texture::RGBA, parentOpacity * shown->opacity(),
                     {u0, v0, u1, v0, u0, v1, u1, v1});
        }
        // Done after compositing: until here the box was still in force, which is harmless since
        // the quad fills exactly that box.
        setScissor(outerScissor);
    }

    // Paints one layer and its sublayers, back to front, into the current framebuffer. `model`
    // gives the sublayers, `shownLayer` the values to show, and `opacity` already includes the
    // layer's own unless a group will apply it.
    void drawContents(Layer& model, Layer& shownLayer, CacheEntry& e, const AffineTransform& m, double opacity) {
        Layer* shown = &shownLayer;
        // The clip() of a layer drawn earlier may have left another stencil test in force.
        setStencilDepth(depth);
        // Without sublayers in between, the border is drawn with the rest in one bitmap.
        const bool imageApart = LayerRenderer::drawsContentsApart(*shown);
        const bool oneBitmap = model.sublayers().empty() && !imageApart;
        const auto below = imageApart  ? LayerRenderer::Part::Background
                           : oneBitmap ? LayerRenderer::Part::All
                                       : LayerRenderer::Part::Below;
        // A plain colour in a plain rect is drawn as a quad, which saves rendering, uploading and
        // caching a bitmap.
        if (LayerRenderer::isPlainBackground(*shown) ||
            (imageApart && shown->backgroundColor() && shown->cornerRadius() == 0)) {
            if (shown->backgroundColor()->alpha > 0) solid(m, shown->bounds(), *shown->backgroundColor(), opacity);
        } else if (!LayerRenderer::isEmpty(*shown, below)) {
            if (auto t = bitmap(e, *shown, below)) textured(m, t->rect, t->texture, Texture::Bitmap, opacity, kTopDown);
        }
        if (imageApart) contentsImage(e, *shown, m, opacity);
        if (auto* gl = dynamic_cast<GLLayer*>(shown); gl && gl->hasDrawable()) {
            // Texture names mean something only within one sharegroup. In another, the same number
            // could be a different texture or none.
            if (gl->drawableSharegroup().get() == sharegroup) {
                textured(m, shown->bounds(), gl->drawableTexture(),
                         shown->isOpaque() ? Texture::OpaqueRGBA : Texture::RGBA, opacity, kBottomUp);
            } else {
                static std::once_flag warned;
                std::call_once(warned, [] {
                    log(LogLevel::Warning,
                        "A GL layer's drawable belongs to another sharegroup than the compositor's; "
                        "it is not shown.");
                });
            }
        }
        const auto& children = model.sublayers();
        // Without sublayers the border is normally part of the All bitmap, but an image drawn
        // apart would cover it there, so it gets its own bitmap on top. With sublayers the border
        // comes after them, below.
        if (children.empty() && imageApart) {
            if (!LayerRenderer::isEmpty(*shown, LayerRenderer::Part::Border)) {
                if (auto t = bitmap(e, *shown, LayerRenderer::Part::Border))
                    textured(m, t->rect, t->texture, Texture::Bitmap, opacity, kTopDown);
            }
        }
        if (!children.empty()) {
            // At depth 255 the 8-bit stencil has no higher value left, so deeper sublayers are
            // drawn without this clip.
            const bool clips = shown->masksToBounds() && depth < 255;
            if (clips) {
                clip(e, *shown, m, true);
                // The stencil test is not set here because a sublayer sets it from `depth` before
                // it draws.
                ++depth;
            }
            // The copy holds the sublayers and keeps the loop valid should the model's list change
            // while they are drawn.
            const auto list = children;
            for (const auto& child : list) drawLayer(*child, m, opacity, false);
            if (clips) {
                // Runs even when drawing has stopped, so that the stencil counts and `depth` are
                // back to what the caller had.
                --depth;
                clip(e, *shown, m, false);
            }
            setStencilDepth(depth);
            // A border lies over the sublayers: in front of where drawing stopped.
            if (stopped) return;
            if (!LayerRenderer::isEmpty(*shown, LayerRenderer::Part::Border)) {
                if (auto t = bitmap(e, *shown, LayerRenderer::Part::Border))
                    textured(m, t->rect, t->texture, Texture::Bitmap, opacity, kTopDown);
            }
        }
    }

    // Drops entries whose layer or image has died or was last used more than kEvictAfterFrames
    // frames ago. The textures are deleted before the entry is erased, since the entry holds their
    // names. What the present frame used has age 0 and stays.
    void evict() {
        for (auto it = images.begin(); it != images.end();) {
            if (it->second.owner.expired() || frameNumber - it->second.lastUsed > kEvictAfterFrames) {
                deleteTexture(it->second.texture);
                it = images.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.owner.expired() || frameNumber - it->second.lastUsed > kEvictAfterFrames) {
                release(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// One group serves the whole process and lives until it ends. A failure is not remembered, so the
// next call tries again.
Result<std::shared_ptr<GLSharegroup>> Compositor::sharegroup() {
    static std::mutex mutex;
    static std::shared_ptr<GLSharegroup> group;
    std::lock_guard lock(mutex);
    if (!group) {
        auto made = GLSharegroup::make();
        if (!made) return made.error();
        group = *made;
    }
    return group;
}

// Prefers an ES 3 context and falls back to ES 2.
Result<std::shared_ptr<Compositor>> Compositor::make() {
    auto group = sharegroup();
    if (!group) return group.error();
    auto context = GLContext::withAPI(GLRenderingAPI::OpenGLES3, *group);
    if (!context) context = GLContext::withAPI(GLRenderingAPI::OpenGLES2, *group);
    if (!context)
        return uiError(UIErrorGLUnavailable,
                       "No GL context for the compositor: " + context.error().localizedDescription());
    std::shared_ptr<Compositor> compositor(new Compositor(*context));
    auto previous = GLContext::currentContext();
    auto previousSurface = GLContext::currentSurface();
    auto current = GLContext::setCurrentContext(compositor->context_);
    Status status = current ? compositor->impl_->setUp() : Status(current.error());
    // Done before either status is looked at, so the caller gets its context back when setUp()
    // fails too. In that case the compositor's destructor deletes the programs that were already
    // linked.
    Status restored = GLContext::setCurrentContext(previous, previousSurface);
    if (!status) return status.error();
    if (!restored) return restored.error();
    return compositor;
}

Compositor::Compositor(std::shared_ptr<GLContext> context)
    : context_(std::move(context)), impl_(std::make_unique<Impl>()) {}

// Without the compositor's context, tearDown() is skipped: its deletions would act on whatever
// context happened to be current.
Compositor::~Compositor() {
    auto previous = GLContext::currentContext();
    auto previousSurface = GLContext::currentSurface();
    if (GLContext::setCurrentContext(context_)) {
        impl_->tearDown();
        // Tearing down cannot report; a context that cannot be made current again stays released.
        static_cast<void>(GLContext::setCurrentContext(previous, previousSurface));
    }
}

// Expects context_ to be current and takes the size in pixels. On success the frame's framebuffer
// stays bound, which renderImage() needs for reading it.
Status Compositor::draw(Layer& root, const Frame& frame, int width, int height) {
    Impl& d = *impl_;
    if (auto s = d.ensureFramebuffer(width, height); !s) return s;
    GLLayer::deleteReleasedTextures(*context_->sharegroup());
    statistics_ = {};
    d.stats = &statistics_;
    d.sharegroup = context_->sharegroup().get();
    d.width = width;
    d.height = height;
    d.scale = frame.scale;
    d.time = frame.time;
    d.depth = 0;
    d.groupLevel = 0;
    // Clears the record alone. The GL scissor test is already off, because setScissor() near the
    // end of draw() disables it.
    d.scissor.reset();
    d.stopAt = frame.stopAt;
    d.stopped = false;
    ++d.frameNumber;

    d.currentFramebuffer = d.framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    glViewport(0, 0, width, height);
    const Color& c = frame.clearColor;
    // Premultiplied like the layers' colours, so that later blending and the unpremultiplying in
    // renderImage() agree with it.
    glClearColor(float(c.red * c.alpha), float(c.green * c.alpha), float(c.blue * c.alpha), float(c.alpha));
    glClearStencil(0);
    // The stencil mask limits glClear as well, so it has to be full before the clear.
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Code outside may have bound another program since the last frame, so the first use() must
    // bind its own.
    d.active = nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    d.blending = true;
    // Blending for premultiplied colours: source + behind * (1 - alpha). The (0.25, 0, 0, 0.25)
    // from above over white gives (1, 0.75, 0.75).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    d.setStencilDepth(0);

    // Moves the area's corner to the origin, then scales: with the area at (10, 20) and scale 2,
    // the point (15, 30) lands on pixel (10, 20).
    const AffineTransform toPixels = AffineTransform::makeTranslation(-frame.area.minX(), -frame.area.minY())
                                         .concatenating(AffineTransform::makeScale(frame.scale, frame.scale));
    d.drawLayer(root, toPixels, 1, true);
    d.setStencilDepth(0);
    d.setScissor(std::nullopt);
    // Has to wait until the tree is drawn, as drawing holds references to entries.
    d.evict();
    statistics_.texturesCached = int(d.cache.size() + d.images.size());
    // GL keeps an error until it is asked for, so storage that could not be allocated earlier in
    // the frame can still be reported here.
    if (glGetError() == GL_OUT_OF_MEMORY) return uiError(UIErrorRenderFailed, "GL ran out of memory drawing a frame.");
    return {};
}

namespace {

// Rounds to the nearest pixel, halves away from zero: 10.25 points at scale 2 are 20.5, so 21.
int pixelSide(double points, double scale) {
    return int(std::lround(points * scale));
}

// Makes the compositor's context current for the scope and puts back the caller's afterwards.
class CurrentScope {
public:
    // Only records what is current. It must be constructed before the switch to the compositor's
    // context, or it would put back the wrong one.
    CurrentScope() : previous_(GLContext::currentContext()), previousSurface_(GLContext::currentSurface()) {}
    // A destructor cannot report; a context that cannot be made current again stays released.
    ~CurrentScope() { static_cast<void>(GLContext::setCurrentContext(previous_, previousSurface_)); }

private:
    // Shared ownership keeps the caller's context and surface alive until they are current again.
    std::shared_ptr<GLContext> previous_;
    std::shared_ptr<GLWindowSurface> previousSurface_;
};

}  // namespace

Result<std::shared_ptr<Image>> Compositor::renderImage(Layer& root, const Frame& frame) {
    const int w = pixelSide(frame.area.width(), frame.scale), h = pixelSide(frame.area.height(), frame.scale);
    // The negated comparison also refuses a scale that is NaN.
    if (w <= 0 || h <= 0 || !(frame.scale > 0))
        return uiError(UIErrorRenderFailed, "Nothing to draw: the area or the scale is empty.");
    CurrentScope scope;
    if (auto s = GLContext::setCurrentContext(context_); !s) return s.error();
    if (auto s = draw(root, frame, w, h); !s) return s.error();
    // A new Mat has its rows packed without gaps at 4 bytes a pixel, which matches what
    // glReadPixels writes at a pack alignment of 4.
    cv::Mat pixels(h, w, CV_8UC4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The framebuffer's first row is the frame's top row, as images keep them.
    for (int y = 0; y < h; ++y) {
        auto* row = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x, row += 4) {
            const std::uint8_t a = row[3];
            // At full alpha, premultiplied and straight colours are equal. At alpha 128 a stored
            // 64 stands for about 64 * 255 / 128, or roughly 128.
            if (a == 255) continue;
            row[0] = unpremultiply(row[0], a);
            row[1] = unpremultiply(row[1], a);
            row[2] = unpremultiply(row[2], a);
        }
    }
    return Image::withMat(pixels, frame.scale);
}

// Draws the frame at the surface's size in pixels. From `frame.area` it takes the origin alone,
// not the size.
Status Compositor::renderToSurface(Layer& root, const Frame& frame, const std::shared_ptr<GLWindowSurface>& surface,
                                   const std::function<void()>& beforePresent) {
    if (!surface) return uiError(UIErrorRenderFailed, "No window surface to draw into.");
    // GPU work drawn in pieces on other threads waits before its next piece until the frame's
    // scenes are queued, the window's last.
    std::optional<GLFrameGate::Frame> gate(std::in_place);
    // Declared after the gate, so that on an early return the caller's context is back before the
    // gate opens.
    CurrentScope scope;
    if (auto s = GLContext::setCurrentContext(context_, surface); !s) return s;
    const int w = surface->width(), h = surface->height();
    // A window without pixels counts as success: nothing is drawn or presented, and
    // `beforePresent` is not called.
    if (w <= 0 || h <= 0) return {};
    if (auto s = draw(root, frame, w, h); !s) return s;
    Impl& d = *impl_;
    // Copy the frame to the window; the window's GL rows run bottom-up.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_STENCIL_TEST);
    d.width = w;
    d.height = h;
    d.stats = &statistics_;
    // Maps y to h - y: in a window 600 high the frame's row 0 goes to 600, the top edge in GL. The
    // copy needs this because quad() does not flip y itself.
    const AffineTransform flip =
        AffineTransform::makeScale(1, -1).concatenating(AffineTransform::makeTranslation(0, h));
    d.textured(flip, Rect::make(0, 0, w, h), d.colorTexture, Impl::Texture::OpaqueRGBA, 1, Impl::kTopDown);
    if (beforePresent) {
        // The frame is finished before the window is told: the time between the two is the swap's.
        glFinish();
        beforePresent();
    }
    // Hands the queued commands to GL before the gate opens, so that other threads' work comes
    // after them. The gate is released before present(), so they do not wait for the swap.
    glFlush();
    gate.reset();
    return surface->present();
}

}  // namespace pf
