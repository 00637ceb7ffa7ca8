#pragma once

#include "SharedData.h"
#include "StateMachine.h"
#include "ofBaseApp.h"

// The object the platform runs. Everything after start-up is the mode machine's work.
class testApp : public ofBaseApp {
  public:
    void setup() override;
    void draw() override;
    void exit() override;
    void mousePressed(int x, int y, int button) override;

    StateMachine<SharedData> modeMachine;

  private:
    void registerModes();
};
