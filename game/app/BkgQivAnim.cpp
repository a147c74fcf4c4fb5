#include "game/app/BkgQivAnim.h"

#include "game/app/Background.h"

namespace Sorvan {

BkgQivAnim::BkgQivAnim(Background* background) : QivAnim(background), mBackground(background) {}

} // namespace Sorvan
