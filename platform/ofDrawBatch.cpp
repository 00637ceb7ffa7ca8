#include "ofDrawBatch.h"

#include "ofGL.h"
#include "ofGraphics.h"
#include "ofWideLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ofGraphicsDetail {

namespace {

// 16-bit indices, the widest GL ES 1.1 takes.
constexpr int maxBatchVertices = 65536;

struct Batch {
    GLenum primitive = GL_TRIANGLES;
    GLuint texture = 0;
    int vertexCount = 0;
    int indexCount = 0;
    // Grown to the largest frame, then reused: a warmed-up frame allocates nothing.
    std::vector<float> positions; // x, y, z
    std::vector<float> colors;    // r, g, b, a
    std::vector<float> texCoords; // s, t; textured batches only
    std::vector<GLushort> indices;
};

Batch batch;
float currentRgba[4] = {1, 1, 1, 1};
float lineWidth = 1;
bool blending = true;
bool translationOnly = true;
float translationX = 0, translationY = 0;
bool rawTextureBinding = false;
uint64_t drawCallCount = 0; // main thread only, as GL is

// The current colour once per vertex for drawing at once; grows to the largest draw, then is reused.
std::vector<float> currentColorScratch;

const float* currentColorFor(int count) {
    std::size_t needed = std::size_t(count) * 4;
    if (currentColorScratch.size() < needed)
        currentColorScratch.resize(needed);
    for (std::size_t i = 0; i < needed; i += 4)
        std::copy(currentRgba, currentRgba + 4, &currentColorScratch[i]);
    return currentColorScratch.data();
}

void applyCurrentColor() {
    glColor4f(currentRgba[0], currentRgba[1], currentRgba[2], currentRgba[3]);
}

// GL widens an aliased line to its width rounded to a whole pixel.
float pixelLineWidth() {
    return std::max(1.0f, std::round(lineWidth));
}

bool isLineMode(GLenum mode) {
    return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

int segmentCount(GLenum mode, int count) {
    if (count < 2)
        return 0;
    switch (mode) {
    case GL_LINES:
        return count / 2;
    case GL_LINE_STRIP:
        return count - 1;
    default: // a loop closes back to its first vertex
        return count;
    }
}

void segmentEnds(GLenum mode, int count, int segment, int& a, int& b) {
    if (mode == GL_LINES) {
        a = 2 * segment;
        b = a + 1;
    } else {
        a = segment;
        b = segment + 1 == count ? 0 : segment + 1;
    }
}

// What a draw adds to the batch, before anything is written.
struct Layout {
    GLenum primitive = GL_TRIANGLES;
    bool quads = false; // wide lines as two triangles per segment
    int vertices = 0;   // at most
    int indices = 0;    // at most
};

Layout layoutFor(GLenum mode, int count) {
    Layout layout;
    if (isLineMode(mode)) {
        const int segments = segmentCount(mode, count);
        layout.quads = translationOnly && pixelLineWidth() >= 2;
        layout.primitive = layout.quads ? GL_TRIANGLES : GL_LINES;
        layout.vertices = layout.quads ? 4 * segments : count;
        layout.indices = layout.quads ? 6 * segments : 2 * segments;
        return layout;
    }
    switch (mode) {
    case GL_POINTS:
        layout.primitive = GL_POINTS;
        layout.vertices = layout.indices = count;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
        layout.vertices = count;
        layout.indices = count >= 3 ? 3 * (count - 2) : 0;
        break;
    default:
        layout.vertices = layout.indices = count - count % 3;
        break;
    }
    return layout;
}

template <class T> T* grownTo(std::vector<T>& storage, std::size_t needed) {
    if (storage.size() < needed)
        storage.resize(std::max(needed, storage.size() * 2));
    return storage.data();
}

// Room for the layout at the batch's end, with the batch keyed to the primitive and texture.
void makeRoom(const Layout& layout, GLuint texture) {
    if (batch.indexCount > 0 && (layout.primitive != batch.primitive || texture != batch.texture ||
                                 batch.vertexCount + layout.vertices > maxBatchVertices))
        flush();
    batch.primitive = layout.primitive;
    batch.texture = texture;
    const std::size_t vertices = std::size_t(batch.vertexCount + layout.vertices);
    grownTo(batch.positions, vertices * 3);
    grownTo(batch.colors, vertices * 4);
    if (texture != 0)
        grownTo(batch.texCoords, vertices * 2);
    grownTo(batch.indices, std::size_t(batch.indexCount + layout.indices));
}

void putVertex(float x, float y, float z, const float* rgba, const float* st) {
    const std::size_t at = std::size_t(batch.vertexCount++);
    float* position = &batch.positions[at * 3];
    position[0] = x;
    position[1] = y;
    position[2] = z;
    std::copy(rgba, rgba + 4, &batch.colors[at * 4]);
    if (batch.texture != 0) {
        batch.texCoords[at * 2] = st ? st[0] : 0;
        batch.texCoords[at * 2 + 1] = st ? st[1] : 0;
    }
}

// Vertex i of the caller's arrays.
void appendVertex(const VertexArrays& v, int i) {
    const float* p = v.positions + std::size_t(i) * v.componentsPerPosition;
    putVertex(p[0], p[1], v.componentsPerPosition >= 3 ? p[2] : 0,
              v.colors ? v.colors + std::size_t(i) * 4 : currentRgba,
              v.texCoords ? v.texCoords + std::size_t(i) * 2 : nullptr);
}

void appendIndices(std::initializer_list<int> relative, int base) {
    GLushort* out = &batch.indices[std::size_t(batch.indexCount)];
    for (int index : relative)
        *out++ = GLushort(base + index);
    batch.indexCount += int(relative.size());
}

void blend(const float* from, const float* to, float t, float* into) {
    for (int c = 0; c < 4; ++c)
        into[c] = from[c] + (to[c] - from[c]) * t;
}

// Each segment as the parallelogram GL fills for it (see ofWideLine.h), in two triangles. Lines
// carry no texture coordinates.
void appendWideLines(GLenum mode, const VertexArrays& v) {
    const float width = pixelLineWidth();
    const int segments = segmentCount(mode, v.count);
    for (int s = 0; s < segments; ++s) {
        int a, b;
        segmentEnds(mode, v.count, s, a, b);
        const float* pa = v.positions + std::size_t(a) * v.componentsPerPosition;
        const float* pb = v.positions + std::size_t(b) * v.componentsPerPosition;
        WideLineSegment quad;
        if (!wideLineSegment(pa, pb, translationX, translationY, width, quad))
            continue;
        const float* ca = v.colors ? v.colors + std::size_t(a) * 4 : currentRgba;
        const float* cb = v.colors ? v.colors + std::size_t(b) * 4 : currentRgba;
        float startColor[4], endColor[4];
        blend(ca, cb, quad.startT, startColor);
        blend(ca, cb, quad.endT, endColor);
        const float za = v.componentsPerPosition >= 3 ? pa[2] : 0;
        const float zb = v.componentsPerPosition >= 3 ? pb[2] : 0;
        const float ox = quad.halfOffset[0], oy = quad.halfOffset[1];
        const int base = batch.vertexCount;
        putVertex(quad.start[0] - ox, quad.start[1] - oy, za, startColor, nullptr);
        putVertex(quad.end[0] - ox, quad.end[1] - oy, zb, endColor, nullptr);
        putVertex(quad.end[0] + ox, quad.end[1] + oy, zb, endColor, nullptr);
        putVertex(quad.start[0] + ox, quad.start[1] + oy, za, startColor, nullptr);
        appendIndices({0, 1, 2, 0, 2, 3}, base);
    }
}

void appendIndexed(GLenum mode, const VertexArrays& v, const Layout& layout) {
    const int base = batch.vertexCount;
    for (int i = 0; i < layout.vertices; ++i)
        appendVertex(v, i);
    GLushort* out = &batch.indices[std::size_t(batch.indexCount)];
    switch (mode) {
    case GL_TRIANGLE_STRIP:
        // GL's own order: every second triangle turned so all face the same way.
        for (int t = 0; t + 2 < v.count; ++t) {
            const int first = t % 2 == 0 ? t : t + 1, second = t % 2 == 0 ? t + 1 : t;
            *out++ = GLushort(base + first);
            *out++ = GLushort(base + second);
            *out++ = GLushort(base + t + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (int t = 0; t + 2 < v.count; ++t) {
            *out++ = GLushort(base);
            *out++ = GLushort(base + t + 1);
            *out++ = GLushort(base + t + 2);
        }
        break;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (int s = 0; s < segmentCount(mode, v.count); ++s) {
            int a, b;
            segmentEnds(mode, v.count, s, a, b);
            *out++ = GLushort(base + a);
            *out++ = GLushort(base + b);
        }
        break;
    default:
        for (int i = 0; i < layout.indices; ++i)
            *out++ = GLushort(base + i);
        break;
    }
    batch.indexCount += layout.indices;
}

// With alpha blending on, geometry whose every vertex is fully transparent leaves each pixel exactly
// as it was (a faded-out particle, a tile at alpha 0), so it need not reach GL at all.
bool isInvisible(const VertexArrays& v) {
    if (!blending)
        return false;
    if (!v.colors)
        return currentRgba[3] == 0;
    for (int i = 0; i < v.count; ++i)
        if (v.colors[std::size_t(i) * 4 + 3] != 0)
            return false;
    return true;
}

void resetTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Drawing at once while a texture is bound for raw drawing, each kind as it always drew: plain
// shapes untextured, pictures with their own texture, meshes with whatever is bound.
void drawInRawBinding(GLenum mode, const VertexArrays& v, unsigned int texture) {
    if (texture == noTexture) {
        glDisable(GL_TEXTURE_2D);
        drawNow(mode, v);
    } else if (texture == boundTexture) {
        drawNow(mode, v);
    } else {
        resetTextureMatrix();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        drawNow(mode, v);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

} // namespace

void queue(unsigned int glMode, const VertexArrays& v, unsigned int texture) {
    if (v.count <= 0 || !v.positions)
        return;
    if (rawTextureBinding) {
        drawInRawBinding(glMode, v, texture);
        return;
    }
    // Outside a raw binding no texture is enabled, so texture coordinates alone draw nothing more.
    const GLuint drawnTexture = texture == boundTexture ? 0 : texture;
    const Layout layout = layoutFor(glMode, v.count);
    if (layout.indices == 0 || isInvisible(v))
        return;
    if (layout.vertices > maxBatchVertices) {
        flush();
        drawInRawBinding(glMode, v, drawnTexture);
        return;
    }
    makeRoom(layout, drawnTexture);
    if (layout.quads)
        appendWideLines(glMode, v);
    else
        appendIndexed(glMode, v, layout);
}

void drawNow(unsigned int glMode, const VertexArrays& v) {
    if (v.count <= 0)
        return;
    flush();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(v.componentsPerPosition, GL_FLOAT, 0, v.positions);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, v.colors ? v.colors : currentColorFor(v.count));
    if (v.texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, v.texCoords);
    }
    glDrawArrays(glMode, 0, v.count);
    countDrawCall();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A colour array leaves GL's current colour undefined; raw GL drawing relies on it.
    applyCurrentColor();
}

void flush() {
    if (batch.indexCount == 0) {
        batch.vertexCount = 0;
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch.positions.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, batch.colors.data());
    if (batch.texture != 0) {
        resetTextureMatrix();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, batch.texCoords.data());
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glDrawElements(batch.primitive, batch.indexCount, GL_UNSIGNED_SHORT, batch.indices.data());
    countDrawCall();
    if (batch.texture != 0) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    applyCurrentColor();
    batch.vertexCount = 0;
    batch.indexCount = 0;
}

void flushIfUsing(unsigned int texture) {
    if (batch.indexCount > 0 && batch.texture == texture)
        flush();
}

void setColor(const ofColor& color) {
    currentRgba[0] = color.r / 255.0f;
    currentRgba[1] = color.g / 255.0f;
    currentRgba[2] = color.b / 255.0f;
    currentRgba[3] = color.a / 255.0f;
    applyCurrentColor();
}

void setLineWidth(float width) {
    // Pending GL lines are drawn at GL's width; quads already carry theirs.
    if (width != lineWidth && batch.indexCount > 0 && batch.primitive == GL_LINES)
        flush();
    lineWidth = width;
    glLineWidth(width);
}

void setBlending(bool on) {
    if (on != blending)
        flush();
    blending = on;
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void beforeMatrixChange() {
    flush();
}

void setTranslationOnly(bool only, float x, float y) {
    translationOnly = only;
    translationX = x;
    translationY = y;
}

void setRawTextureBinding(bool bound) {
    flush();
    rawTextureBinding = bound;
}

void reset() {
    batch.vertexCount = 0;
    batch.indexCount = 0;
    setTranslationOnly(true);
    rawTextureBinding = false;
}

void countDrawCall() {
    ++drawCallCount;
}

} // namespace ofGraphicsDetail

void ofFlushDrawing() {
    ofGraphicsDetail::flush();
}

uint64_t ofGetDrawCallCount() {
    return ofGraphicsDetail::drawCallCount;
}

bool ofGraphicsDetail::makeTextureStorage(unsigned int format, int width, int height, const void* pixels) {
    // An error an earlier call left behind is not this one's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
}
