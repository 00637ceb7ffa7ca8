#pragma once
#include "SharedData.h"

// The players' names faded across the camera modes while SharedData::showNames is on. Each mode
// holds its own overlay with its own timing; "space" shows two names at once and moves on by two.
struct NameOverlayTiming {
    int periodMs;   // a fade step comes at the first draw more than this long after the last
    int alphaStep;  // alpha lost per step
    int stepLimit;  // past this many steps the next player comes, at full alpha
    int stride;     // players moved on at each change
    int rows;       // 1: one name at half height; 2: a quarter and three quarters down
};

class NameOverlay {
  public:
    static const NameOverlayTiming space;
    static const NameOverlayTiming flow;
    static const NameOverlayTiming mirror;

    explicit NameOverlay(const NameOverlayTiming& timing) : timing(timing) {}

    // Full alpha, no step taken, a random player, the clock restarted.
    void reset(const SharedData& shared);
    // The 'p' key: the switch toggled, then a reset whether it went on or off.
    void toggle(SharedData& shared);
    // Draws the names and then takes at most one fade step. Nothing happens while the switch is
    // off, and nothing while there are no players (no name to show, no player to move on to).
    void draw(const SharedData& shared);

    int overlayAlpha = 0;
    int overlayLastMs = 0;
    int overlayStep = 0;
    int overlayUser = 0;

  private:
    void drawName(const SharedData& shared, const std::string& name, float baseline) const;

    NameOverlayTiming timing;
};
