/*
 * Draws an ofMesh by giving the graphics batch queue pointers into the mesh's vectors. The static
 * asserts require the element types to be packed floats, so a pointer to the first element's first
 * field reaches every component in turn.
 */
#include "ofMesh.h"

#include "ofDrawBatch.h"
#include "ofGL.h"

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
        // Triangles and any value outside the listed modes map to GL_TRIANGLES.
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
    ofGraphicsDetail::VertexArrays arrays;
    arrays.count = int(vertices.size());
    arrays.positions = &vertices[0].x;
    arrays.componentsPerPosition = 3;
    // A colour list shorter than the vertex list is ignored entirely rather than partly used;
    // entries beyond the vertex count are not read, since count bounds the read.
    if (colors.size() >= vertices.size())
        arrays.colors = &colors[0].r;
    if (texCoords.size() >= vertices.size())
        arrays.texCoords = &texCoords[0].x;
    ofGraphicsDetail::queue(glModeFor(mode), arrays, ofGraphicsDetail::boundTexture);
}
