#pragma once
#include "SharedData.h"
#include "State.h"

#include <string>

// "soundWheel": one player's portrait seen through a mask of the player's shape, the name across
// the middle. Every loud sound since the mode was entered puts a small copy of the shape on a wheel
// of nine places; the tenth brings the next player with an empty wheel.
//
// With no players at all the mode shows the background colour alone and never moves on.
class SoundWheelState : public State<SharedData> {
  public:
    static constexpr int wheelPlaces = 9;

    ~SoundWheelState() override = default;

    void stateEnter() override;
    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;
    void keyPressed(int key) override;

    // The next player in file order, the first after the last.
    void swap();
    // The background-coloured bands around the mask.
    void fillPage();

    int userIndex = 0;
};
