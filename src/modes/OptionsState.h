#pragma once

#include <string>

#include "SharedData.h"
#include "State.h"
#include "StateButton.h"

// The settings "options": the camera picture beside the learned background, with the
// background-subtraction pipeline run on every update and a button for the video switch.
class OptionsState : public State<SharedData> {
  public:
    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;

    void mousePressed(int x, int y, int button) override;
    void keyPressed(int key) override;

  private:
    StateButton videoButton;
};
