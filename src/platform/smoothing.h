#pragma once
// The critically damped smoothing step shared by the limbs and the locomotion (the engine's, under the
// game's name for it).

#include "engine/core/smoothing.h"

namespace ff {

using eng::smoothToward;

}  // namespace ff
