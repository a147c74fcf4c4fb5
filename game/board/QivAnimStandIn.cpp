#include "game/board/QivAnimStandIn.h"

namespace Sorvan::QivAnimStandIn {

QivAnim* Duplicate(QivAnim* loaded) {
    (void)loaded;
    return nullptr;
}

void Delete(QivAnim* anim) {
    (void)anim;
}

bool PlayLabel(QivAnim* anim, const std::string& label) {
    (void)label;
    return anim != nullptr;
}

bool PlayFromFrame(QivAnim* anim, int frame) {
    (void)frame;
    return anim != nullptr;
}

bool IsAnimating(QivAnim* anim) {
    (void)anim;
    return false;
}

int Width(QivAnim* anim) {
    (void)anim;
    return 0;
}

int Height(QivAnim* anim) {
    (void)anim;
    return 0;
}

void SetTransform(QivAnim* anim, const Matrix3& transform) {
    (void)anim, (void)transform;
}

void SetColor(QivAnim* anim, const Color& color) {
    (void)anim, (void)color;
}

void Update(QivAnim* anim) {
    (void)anim;
}

void Draw(QivAnim* anim, Graphics* g) {
    (void)anim, (void)g;
}

} // namespace Sorvan::QivAnimStandIn
