/*
 * Tests the value types that drawing builds on (8-bit and float colours, 2D and 3D vectors,
 * rectangles, polylines and meshes) by constructing them directly and checking the results against
 * hand-worked numbers, with no window or GL context. Colour checks go through sameColor, so a
 * failure prints all four channels, alpha included. The tests share no state and can run in any
 * order.
 */
#include "ofColor.h"
#include "ofMesh.h"
#include "ofPolyline.h"
#include "ofRectangle.h"
#include "ofVectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

::testing::AssertionResult sameColor(const ofColor& actual, const ofColor& expected) {
    // Uses the colour's own equality; the int casts make the byte channels print as numbers rather
    // than as characters.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
           << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
           << int(expected.b) << ", " << int(expected.a) << ")";
}

TEST(Color, DefaultsToOpaqueWhiteInBothChannelKinds) {
    // A default colour is opaque white, not black, in both the 8-bit and the float kind.
    EXPECT_TRUE(sameColor(ofColor(), ofColor(255, 255, 255, 255)));
    ofFloatColor white;
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
}

TEST(Color, GrayAndAlphaConstructors) {
    // The two-argument form is grey plus alpha, not red plus green.
    EXPECT_TRUE(sameColor(ofColor(255, 255), ofColor(255, 255, 255, 255)));
    // Copying with an alpha keeps the source's red, green and blue and replaces only its alpha.
    EXPECT_TRUE(sameColor(ofColor(ofColor(10, 20, 30), 127), ofColor(10, 20, 30, 127)));
    EXPECT_TRUE(sameColor(ofColor::yellow, ofColor(255, 255, 0, 255)));
    EXPECT_TRUE(sameColor(ofColor::black, ofColor(0, 0, 0, 255)));
}

TEST(Color, EightBitChannelsClampInsteadOfWrapping) {
    // An alpha of -3 clamps to 0 rather than wrapping round to 253.
    EXPECT_EQ(ofColor(ofColor(255, 255), -3).a, 0);
    EXPECT_EQ(ofColor(300).r, 255);
    // Float to 8-bit scales by 255 and clamps: 1.5 gives 255, -0.2 gives 0, and 0.5 gives 127.5,
    // truncated to 127.
    EXPECT_TRUE(sameColor(ofColor(ofFloatColor(1.5f, -0.2f, 0.5f, 1.0f)), ofColor(255, 0, 127, 255)));
}

TEST(Color, EveryEightBitValueSurvivesTheTripThroughFloat) {
    // All 256 levels are checked, so a conversion that lost one unit on any single value would
    // fail.
    for (int v = 0; v <= 255; ++v) {
        ofFloatColor asFloat(ofColor(v, v, v, v));
        EXPECT_FLOAT_EQ(asFloat.r, v / 255.0f);
        EXPECT_TRUE(sameColor(ofColor(asFloat), ofColor(v, v, v, v))) << "value " << v;
    }
}

TEST(Color, LerpMovesEveryChannelAlphaIncludedAndTruncates) {
    struct Case {
        ofColor from, to;
        float amount;
        ofColor expected;
    };
    // Worked cases: 255 to 0 at 0.5 is 127.5, truncated to 127, and alpha moves the same way; 232
    // + (170 - 232) x 0.25 = 216.5 gives 216; and 1 + 0.99 = 1.99 stays at 1.
    const Case cases[] = {
        {ofColor(255, 0, 0, 255), ofColor(0, 0, 255, 0), 0.0f, ofColor(255, 0, 0, 255)},
        {ofColor(255, 0, 0, 255), ofColor(0, 0, 255, 0), 1.0f, ofColor(0, 0, 255, 0)},
        {ofColor(255, 0, 0, 255), ofColor(0, 0, 255, 0), 0.5f, ofColor(127, 0, 127, 127)},
        {ofColor(232, 135, 57), ofColor(170, 203, 93), 0.25f, ofColor(216, 152, 66)},
        {ofColor(1, 1, 1, 1), ofColor(2, 2, 2, 2), 0.99f, ofColor(1, 1, 1, 1)},
    };
    for (const Case& c : cases) {
        // lerp changes the colour it is called on, so it works on a copy of the const case.
        ofColor blended = c.from;
        EXPECT_TRUE(sameColor(blended.lerp(c.to, c.amount), c.expected)) << "amount " << c.amount;
    }
}

TEST(Vector, LimitShortensOnlyLongerVectorsKeepingDirection) {
    struct Case {
        ofVec2f v;
        float max;
        ofVec2f expected;
    };
    // (3, 4) has length 5 and limit 1 gives (0.6, 0.8); (30, 40) has length 50 and limit 10 gives
    // (6, 8); a vector exactly at the limit, and the zero vector with limit 0, are left as they
    // are.
    const Case cases[] = {
        {{3, 4}, 1, {0.6f, 0.8f}}, {{0.3f, 0.4f}, 1, {0.3f, 0.4f}},
        {{30, 40}, 10, {6, 8}},    {{6, 8}, 10, {6, 8}},
        {{0, 0}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        ofVec2f limited = c.v;
        limited.limit(c.max);
        EXPECT_NEAR(limited.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(limited.y, c.expected.y, 1e-6f);
    }
    // The same for 3D: (0, 30, 40) has length 50, so limit 5 gives (0, 3, 4).
    ofVec3f long3(0, 30, 40);
    long3.limit(5);
    EXPECT_NEAR(long3.y, 3, 1e-6f);
    EXPECT_NEAR(long3.z, 4, 1e-6f);
}

TEST(Vector, ArithmeticAndLength) {
    ofVec2f a(1, 2), b(3, 5);
    EXPECT_EQ(a + b, ofVec2f(4, 7));
    EXPECT_EQ(b - a, ofVec2f(2, 3));
    EXPECT_EQ(a * 2, ofVec2f(2, 4));
    EXPECT_EQ(b / 2, ofVec2f(1.5f, 2.5f));
    a += b;
    EXPECT_EQ(a, ofVec2f(4, 7));
    EXPECT_FLOAT_EQ(ofVec2f(3, 4).length(), 5);
    EXPECT_FLOAT_EQ(ofVec3f(2, 3, 6).length(), 7);
    // Normalising the zero vector gives zero rather than dividing by a zero length.
    EXPECT_EQ(ofVec2f(0, 0).getNormalized(), ofVec2f(0, 0));
    EXPECT_EQ(ofVec2f(0, -4).getNormalized(), ofVec2f(0, -1));
}

TEST(Vector, RotateAboutZUsesFloatSineAndCosineOfTheDoubleConvertedAngle) {
    // The angle is worked out the same way the test name describes (degrees to radians in double,
    // then to float), so the expectations can demand exact equality.
    float theta = float(60.0f * 3.14159265358979323846 / 180.0);
    ofVec3f p(720, 0, 0);
    p.rotate(60, ofVec3f(0, 0, 1));
    EXPECT_EQ(p.x, 720 * std::cos(theta));
    EXPECT_EQ(p.y, 720 * std::sin(theta));
    EXPECT_EQ(p.z, 0);
    // Five more 60-degree turns, six in all, bring the point back to (720, 0) within float error.
    for (int i = 1; i < 6; ++i)
        p.rotate(60, ofVec3f(0, 0, 1));
    EXPECT_NEAR(p.x, 720, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
}

TEST(Vector, RotateIsRightHandedAboutEveryAxis) {
    struct Case {
        ofVec3f v, axis, expected;
    };
    // A quarter turn sends x to y about z, y to z about x and z to x about y; the last case gives
    // a z axis of length 5 and still turns by exactly 90 degrees.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 5}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        ofVec3f r = c.v;
        r.rotate(90, c.axis);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(r.z, c.expected.z, 1e-6f);
    }
}

TEST(Rectangle, InsideIncludesEdgesAndHandlesNegativeSizes) {
    ofRectangle r(10, 20, 30, 40);
    EXPECT_TRUE(r.inside(10, 20));
    // The far corner (10 + 30, 20 + 40) counts as inside.
    EXPECT_TRUE(r.inside(40, 60));
    EXPECT_TRUE(r.inside(25, 30));
    EXPECT_FALSE(r.inside(9.9f, 30));
    EXPECT_FALSE(r.inside(25, 60.1f));
    // Negative sizes describe the same area measured from the opposite corner.
    ofRectangle flipped(40, 60, -30, -40);
    EXPECT_TRUE(flipped.inside(25, 30));
    EXPECT_FALSE(flipped.inside(45, 30));
    EXPECT_EQ(r.getWidth(), 30);
    EXPECT_EQ(r.getY(), 20);
}

// Adds the points in order, then closes the outline.
ofPolyline polygon(std::initializer_list<ofPoint> points) {
    ofPolyline line;
    for (const ofPoint& p : points)
        line.addVertex(p);
    line.close();
    return line;
}

TEST(Polyline, InsideCountsTheClosingEdge) {
    ofPolyline square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(square.inside(5, 5));
    EXPECT_FALSE(square.inside(15, 5));
    EXPECT_FALSE(square.inside(-1, 5));

    // Open, with the missing side on the right: a ray to the right meets only the closing edge.
    ofPolyline open;
    open.addVertex(10, 0);
    open.addVertex(0, 0);
    open.addVertex(0, 10);
    open.addVertex(10, 10);
    EXPECT_FALSE(open.isClosed());
    // A ray to the right from (5, 5) crosses only the side from (10, 10) back to (10, 0), which
    // exists only as the implied closing edge.
    EXPECT_TRUE(open.inside(5, 5));
}

TEST(Polyline, InsideFollowsTheEvenOddRule) {
    // A pentagram: its middle pentagon is crossed twice, so it counts as outside.
    ofPolyline star;
    for (int i = 0; i < 5; ++i) {
        // Each step is 144 degrees, starting at the top, which draws a five-pointed star of radius
        // 50 about (100, 100).
        double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.addVertex(float(100 + 50 * std::cos(angle)), float(100 + 50 * std::sin(angle)));
    }
    star.close();
    EXPECT_FALSE(star.inside(100, 100));
    // (100, 60) lies in the top point; (100, 160) lies beyond the radius of 50.
    EXPECT_TRUE(star.inside(100, 60));
    EXPECT_FALSE(star.inside(100, 160));
    EXPECT_FALSE(ofPolyline().inside(0, 0));
}

TEST(Polyline, CentroidAndAreaOfSimpleShapes) {
    ofPolyline square = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    EXPECT_FLOAT_EQ(square.getCentroid2D().x, 20);
    EXPECT_FLOAT_EQ(square.getCentroid2D().y, 20);
    EXPECT_FLOAT_EQ(square.getArea(), 400);

    ofPolyline reversed = polygon({{10, 30}, {30, 30}, {30, 10}, {10, 10}});
    // Area is signed by winding order: the reversed square gives -400, while its centroid stays
    // put.
    EXPECT_FLOAT_EQ(reversed.getArea(), -400);
    EXPECT_FLOAT_EQ(reversed.getCentroid2D().x, 20);

    // An L of two unit-area squares side by side and one on top: the area centre, not the
    // mean of the six corners.
    ofPolyline ell = polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_NEAR(ell.getCentroid2D().x, 5.0 / 6.0, 1e-6);
    EXPECT_NEAR(ell.getCentroid2D().y, 5.0 / 6.0, 1e-6);
    EXPECT_FLOAT_EQ(ell.getArea(), 3);
}

TEST(Polyline, CentroidWithoutAreaIsTheMeanOfThePoints) {
    // Collinear points enclose no area, so the centroid falls back to (0 + 4 + 8) / 3 = 4; an
    // empty line gives the origin.
    ofPolyline flat = polygon({{0, 0}, {4, 0}, {8, 0}});
    EXPECT_FLOAT_EQ(flat.getCentroid2D().x, 4);
    EXPECT_FLOAT_EQ(flat.getCentroid2D().y, 0);
    EXPECT_EQ(ofPolyline().getCentroid2D(), ofPoint(0, 0, 0));
}

TEST(Polyline, ClearEmptiesAndReopens) {
    ofPolyline line = polygon({{0, 0}, {1, 0}, {1, 1}});
    line.clear();
    EXPECT_EQ(line.size(), 0u);
    // clear also resets the closed flag.
    EXPECT_FALSE(line.isClosed());
}

TEST(Mesh, RebuildingAfterClearReusesItsStorage) {
    ofMesh mesh;
    for (int i = 0; i < 20; ++i) {
        mesh.addColor(ofFloatColor(1, 0, 0, 1));
        mesh.addVertex(ofVec3f(float(i), 0, 0));
        mesh.addTexCoord(ofVec2f(0, 0));
    }
    const ofVec3f* vertices = mesh.getVertices().data();
    const ofFloatColor* colors = mesh.getColors().data();
    mesh.clear();
    EXPECT_EQ(mesh.getNumVertices(), 0u);
    EXPECT_EQ(mesh.getNumColors(), 0u);
    EXPECT_EQ(mesh.getNumTexCoords(), 0u);
    for (int i = 0; i < 20; ++i) {
        mesh.addColor(ofFloatColor(0, 1, 0, 1));
        mesh.addVertex(ofVec3f(0, float(i), 0));
    }
    // The buffers keep their storage across clear: after refilling 20 vertices, the data pointers
    // are unchanged.
    EXPECT_EQ(mesh.getVertices().data(), vertices);
    EXPECT_EQ(mesh.getColors().data(), colors);
    EXPECT_EQ(mesh.getVertex(3), ofVec3f(0, 3, 0));
    EXPECT_EQ(mesh.getColor(3).g, 1.0f);
}

TEST(Mesh, KeepsItsPrimitiveMode) {
    ofMesh mesh;
    EXPECT_EQ(mesh.getMode(), OF_PRIMITIVE_TRIANGLES);
    mesh.setMode(OF_PRIMITIVE_LINE_STRIP);
    // clear leaves the primitive mode as it was set.
    mesh.clear();
    EXPECT_EQ(mesh.getMode(), OF_PRIMITIVE_LINE_STRIP);
}

} // namespace
