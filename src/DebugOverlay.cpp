#include "SharedData.h"

void SharedData::drawDebug() {}
