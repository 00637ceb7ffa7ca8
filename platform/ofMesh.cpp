#include "ofMesh.h"

#include "ofGL.h"
#include "ofGraphics.h"

#include <type_traits>

static_assert(sizeof(ofVec3f) == 3 * sizeof(float) && std::is_standard_layout<ofVec3f>::value,
              "vertices are handed to GL as packed floats");
static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "texture coordinates are handed to GL as packed floats");
static_assert(sizeof(ofFloatColor) == 4 * sizeof(float), "colours are handed to GL as packed floats");

namespace {

GLenum glModeFor(ofPrimitiveMode mode) {
    switch (mode) {
    case OF_PRIMITIVE_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case OF_PRIMITIVE_TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case OF_PRIMITIVE_LINES:
        return GL_LINES;
    case OF_PRIMITIVE_LINE_STRIP:
        return GL_LINE_STRIP;
    case OF_PRIMITIVE_LINE_LOOP:
        return GL_LINE_LOOP;
    case OF_PRIMITIVE_POINTS:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

} // namespace

void ofMesh::clear() {
    vertices.clear();
    colors.clear();
    texCoords.clear();
}

void ofMesh::draw() const {
    if (vertices.empty())
        return;
    bool withColors = colors.size() >= vertices.size();
    bool withTexCoords = texCoords.size() >= vertices.size();
    ofGraphicsDetail::drawArrays(glModeFor(mode), int(vertices.size()), &vertices[0].x, 3,
                                 withTexCoords ? &texCoords[0].x : nullptr,
                                 withColors ? &colors[0].r : nullptr);
}
