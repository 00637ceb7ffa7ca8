#pragma once
#include "ofColor.h"
#include "ofVectorMath.h"

#include <cstddef>
#include <vector>

enum ofPrimitiveMode {
    OF_PRIMITIVE_TRIANGLES = 0,
    OF_PRIMITIVE_TRIANGLE_STRIP = 1,
    OF_PRIMITIVE_TRIANGLE_FAN = 2,
    OF_PRIMITIVE_LINES = 3,
    OF_PRIMITIVE_LINE_STRIP = 4,
    OF_PRIMITIVE_LINE_LOOP = 5,
    OF_PRIMITIVE_POINTS = 6
};

// Vertices with optional per-vertex colours and texture coordinates, drawn as one GL primitive.
class ofMesh {
  public:
    void addVertex(const ofVec3f& vertex) { vertices.push_back(vertex); }
    void addColor(const ofFloatColor& color) { colors.push_back(color); }
    void addTexCoord(const ofVec2f& coord) { texCoords.push_back(coord); }
    // Keeps the capacity, so rebuilding a mesh of the same size does not allocate.
    void clear();

    void setMode(ofPrimitiveMode newMode) { mode = newMode; }
    ofPrimitiveMode getMode() const { return mode; }

    std::size_t getNumVertices() const { return vertices.size(); }
    std::size_t getNumColors() const { return colors.size(); }
    std::size_t getNumTexCoords() const { return texCoords.size(); }
    const std::vector<ofVec3f>& getVertices() const { return vertices; }
    const std::vector<ofFloatColor>& getColors() const { return colors; }
    const std::vector<ofVec2f>& getTexCoords() const { return texCoords; }
    ofVec3f getVertex(std::size_t i) const { return vertices.at(i); }
    ofFloatColor getColor(std::size_t i) const { return colors.at(i); }

    // Per-vertex colours are used when there is one for every vertex, else the current colour;
    // texture coordinates likewise, with whatever texture is bound. The current colour is in
    // force again afterwards.
    void draw() const;

  private:
    std::vector<ofVec3f> vertices;
    std::vector<ofFloatColor> colors;
    std::vector<ofVec2f> texCoords;
    ofPrimitiveMode mode = OF_PRIMITIVE_TRIANGLES;
};
