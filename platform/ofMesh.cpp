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

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    if (withColors) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (withTexCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDrawArrays(glModeFor(mode), 0, GLsizei(vertices.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // A colour array leaves GL's current colour undefined.
    if (withColors)
        ofSetColor(ofGetCurrentColor());
}
