#pragma once

#include "SharedData.h"

#include <string>

// Reads the players and their portraits from the players file in the data folder into
// `shared.users`, in file order. A file that is missing or not JSON leaves the list empty.
void readPlayersFile(SharedData& shared, const std::string& fileName = "Users.json");
