#pragma once
#include "ofColor.h"

// The road from the layer's drawing to GL. Consecutive draws that share GL state are gathered and
// sent as one indexed call: strips, fans and loops become plain triangles or line pairs, every
// vertex carries its colour in a colour array (a GL colour per element costs far more on software
// GL drivers), and lines wider than a pixel become quads, so they join the fills around them.
// Pending draws are sent before anything changes the GL state they were queued under: the layer's
// own state changes go through here and do that; raw GL callers call ofFlushDrawing() first.
// Main thread only, as GL is.
namespace ofGraphicsDetail {

struct VertexArrays {
    int count = 0;
    const float* positions = nullptr;
    int componentsPerPosition = 2;    // x, y or x, y, z
    const float* colors = nullptr;    // r, g, b, a per vertex; null: the current colour
    const float* texCoords = nullptr; // s, t per vertex; used only where a texture is drawn
};

// For queue's texture: no texture at all, or whatever texture the caller has bound for raw drawing.
constexpr unsigned int noTexture = 0;
constexpr unsigned int boundTexture = ~0u;

// glMode is any GL primitive. Between a texture's bind() and unbind() the caller may mix in raw GL
// (its own matrix calls), so there every draw goes to GL at once, as it always did.
void queue(unsigned int glMode, const VertexArrays& vertices, unsigned int texture = noTexture);

// Draws at once with the GL state as it is (the bitmap font's atlas and alpha test); the caller
// has flushed before setting that state up.
void drawNow(unsigned int glMode, const VertexArrays& vertices);

void flush();
// Before a texture's pixels change or its name is deleted.
void flushIfUsing(unsigned int texture);

// The GL state drawing depends on. Each one flushes first when the change would alter how the
// pending draws look, then sets GL.
void setColor(const ofColor& color); // GL's current colour too: raw GL and text are tinted by it
void setLineWidth(float width);
void setBlending(bool on);
// The platform's own matrix calls. Wide lines become quads only while the drawing coordinates are
// window pixels moved by (x, y): GL widens and ends a line in window pixels, so in a turned or
// scaled frame they stay GL lines.
void beforeMatrixChange();
void setTranslationOnly(bool translationOnly, float x = 0, float y = 0);
// bind() and unbind() of a texture.
void setRawTextureBinding(bool bound);
// Forgets pending draws and state, for a fresh GL context.
void reset();

// Gives the bound 2D texture storage of `format` (GL_RGBA, GL_LUMINANCE, GL_ALPHA), filled from
// `pixels` unless null. False when the GL refused it (no memory for it, or larger than it takes),
// which the GL reports as an error rather than by failing the call.
bool makeTextureStorage(unsigned int format, int width, int height, const void* pixels);

// For drawing that calls GL itself (the glyph batches of TrueType text).
void countDrawCall();

} // namespace ofGraphicsDetail
