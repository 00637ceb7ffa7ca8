#include "NameOverlay.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>
#include <cstdint>

const NameOverlayTiming NameOverlay::space{78, 6, 78, 2, 2};
const NameOverlayTiming NameOverlay::flow{78, 6, 78, 1, 1};
const NameOverlayTiming NameOverlay::mirror{352, 1, 255, 1, 1};

namespace {

// The clock as the overlay keeps it: the low 32 bits of the elapsed milliseconds.
int nowMs() {
    return int(uint32_t(ofGetElapsedTimeMillis()));
}

// Unsigned 32-bit arithmetic keeps the difference right when the stored clock turns negative
// (after 24.8 days) or wraps (after 49.7).
uint32_t millisSince(int earlierMs) {
    return uint32_t(nowMs()) - uint32_t(earlierMs);
}

// ofRandom(n) may return n itself; the index must stay inside the list.
int randomPlayer(std::size_t count) {
    const int n = int(count);
    return std::min(int(ofRandom(float(n))), std::max(n - 1, 0));
}

} // namespace

void NameOverlay::reset(const SharedData& shared) {
    overlayAlpha = 255;
    overlayStep = 0;
    overlayUser = randomPlayer(shared.users.size());
    overlayLastMs = nowMs();
}

void NameOverlay::toggle(SharedData& shared) {
    shared.showNames = !shared.showNames;
    reset(shared);
}

void NameOverlay::draw(const SharedData& shared) {
    if (!shared.showNames || shared.users.empty()) {
        return;
    }
    const unsigned count = unsigned(shared.users.size());
    const int h = ofGetHeight();

    ofSetColor(ofColor(255, 255), overlayAlpha);
    if (timing.rows == 2) {
        drawName(shared, shared.users[unsigned(overlayUser) % count].name, float(h / 4));
        drawName(shared, shared.users[(unsigned(overlayUser) + 1) % count].name, float((3 * h) / 4));
    } else {
        drawName(shared, shared.users[unsigned(overlayUser) % count].name, float(h / 2));
    }

    if (millisSince(overlayLastMs) > uint32_t(timing.periodMs)) {
        overlayStep += 1;
        overlayAlpha -= timing.alphaStep;
        overlayLastMs = nowMs();
        if (overlayStep > timing.stepLimit) {
            overlayStep = 0;
            overlayAlpha = 255;
            overlayLastMs = nowMs();
            overlayUser = int((unsigned(overlayUser) + unsigned(timing.stride)) % count);
        }
    }
}

void NameOverlay::drawName(const SharedData& shared, const std::string& name, float baseline) const {
    const float width = shared.nameFont.getStringBoundingBox(name, 0, 0).width;
    shared.nameFont.drawString(name, float(ofGetWidth() / 2) - width * 0.5f, baseline);
}
