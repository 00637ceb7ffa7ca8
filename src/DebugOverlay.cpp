/*
 * Draws the debug overlay: four vision pictures in a two-by-two grid, the convex hulls of the
 * found outlines in a row below, and a status text from writeDebugStatus. The text goes through an
 * ostream whose buffer appends to the caller's string. The status string and the hull polyline are
 * function statics, reused from frame to frame.
 */
#include "DebugOverlay.h"
#include "SharedData.h"

#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofPolyline.h"
#include "ofxCv.h"

#include <ostream>
#include <streambuf>

namespace {

// Lets a plain ostream format straight into a caller's string.
class AppendToString : public std::streambuf {
  public:
    explicit AppendToString(std::string& target) : target(target) {}

  protected:
    // Takes single characters. An end-of-file value is not stored, but not_eof still reports
    // success, so the stream never goes into a failed state.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            target.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    // Bulk writes append the whole run at once; returning n tells the stream that every character
    // was taken.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        target.append(s, std::size_t(n));
        return n;
    }

  private:
    std::string& target;
};

// The hulls sit in a third row, below the difference picture.
const float hullOffsetX = 360;
const float hullOffsetY = 540;

void drawPanel(const cv::Mat& picture, const char* label, float x, float y) {
    ofxCv::drawMat(picture, x, y);
    ofDrawBitmapString(label, x, y);
}

void drawHulls(const ofxCv::ContourFinder& contours) {
    // Main thread only; kept so a redraw reuses the vertex buffer.
    static ofPolyline outline;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        ofSetColor(ofColor::yellow);
        outline.clear();
        // The hull points share the coordinates of the picture the finder searched, so the
        // translate below places them in the hull row.
        for (const cv::Point& point : contours.getConvexHull(unsigned(i))) {
            outline.addVertex(float(point.x), float(point.y), 0);
        }
        outline.close();
        ofPushMatrix();
        ofTranslate(hullOffsetX, hullOffsetY, 0);
        outline.draw();
        ofPopMatrix();
    }
}

} // namespace

void writeDebugStatus(std::string& text, float threshold, std::size_t blobCount, float frameRate) {
    // Clearing keeps the string's capacity while dropping last frame's text.
    text.clear();
    AppendToString buffer(text);
    std::ostream out(&buffer);
    out << "bg subtraction and blob detection\n"
        << "press ' ' to capture bg\n"
        << "threshold " << threshold << " (press: +/-)\n"
        << "num blobs found " << blobCount << ", fps: " << frameRate;
}

void SharedData::drawDebug() {
    // With debug off nothing is drawn, not even the status line.
    if (!debug) {
        return;
    }
    // White, so the pictures draw in their own colours rather than tinted by whatever colour was
    // left set.
    ofSetHexColor(0xffffff);
    drawPanel(small, "Color Image", 20, 20);
    drawPanel(gray, "GrayImage", 360, 20);
    drawPanel(grayBg, "grayBg", 20, 280);
    drawPanel(grayDiff, "grayDiff", 360, 280);
    drawHulls(contourFinder);

    // Left black for whatever the calling mode draws next.
    ofSetColor(0);
    static std::string status;
    writeDebugStatus(status, threshold, contourFinder.size(), ofGetFrameRate());
    ofDrawBitmapString(status, 20, 600);
}
