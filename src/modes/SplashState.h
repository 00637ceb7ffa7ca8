#pragma once

#include <string>

#include "SharedData.h"
#include "State.h"
#include "StateButton.h"

// The menu "splash": the title, five picture buttons to the play modes and a small one to the
// settings. Digits switch straight to four play modes; 'p' toggles the player-name overlay.
class SplashState : public State<SharedData> {
  public:
    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;

    void mousePressed(int x, int y, int button) override;
    void keyPressed(int key) override;

  private:
    void drawLabel(const StateButton& button, const std::string& label) const;

    int margin = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
    StateButton flowButton;
    StateButton crButton;
    StateButton mirrorButton;
    StateButton soundWheelButton;
    StateButton spaceButton;
    StateButton optionsButton;
};
