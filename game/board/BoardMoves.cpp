#include "framework/anim/PIEffect.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {} // namespace Sorvan
