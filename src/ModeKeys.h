#pragma once
#include "SharedData.h"
#include "State.h"

// The digit keys the menu and the play modes share: '1' Sound Wheel, '2' Mirror, '3' Space,
// '4' Flow. The switch comes first, then the name overlay goes off; the switch lives in the shared
// state, so it is off in the mode just entered. A digit naming the current mode only turns the
// names off. Returns whether the key was one of the four.
bool switchModeByDigit(State<SharedData>& mode, int key);
