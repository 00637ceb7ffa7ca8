#pragma once

#include "SharedData.h"
#include "State.h"
#include "testApp.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Stands in for a mode the keys lead to, where start-up does not register the real one; it does
// nothing but carry the name.
class InertMode : public State<SharedData> {
  public:
    explicit InertMode(std::string name) : name(std::move(name)) {}
    const std::string getName() override { return name; }

  private:
    std::string name;
};

// Stands in for a mode and counts its entries. It switches the name overlay on when entered, so a
// mode that cleared the overlay only after switching would be caught.
class StandInMode : public State<SharedData> {
  public:
    explicit StandInMode(std::string name) : name(std::move(name)) {}
    const std::string getName() override { return name; }
    void stateEnter() override;

    int entries = 0;

  private:
    std::string name;
};

// The real application with stand-ins stored under the given names before its own start-up, so
// those names lead to the stand-ins whichever modes the program registers itself.
class AppWithStandIns : public testApp {
  public:
    explicit AppWithStandIns(std::initializer_list<const char*> names);
    void setup() override;

    std::map<std::string, std::shared_ptr<StandInMode>> standIns;

  private:
    std::vector<std::string> names;
};
