#pragma once
#include <string>

namespace Sorvan {

class Color;
class Graphics;
class Matrix3;
class QivAnim;

// The animation calls of the board's effects, kept in one place until the animation player takes
// them over: every call accepts null and, until then, every animation counts as absent (it never
// animates, so the effect that holds it ends at its first update).
namespace QivAnimStandIn {

QivAnim* Duplicate(QivAnim* loaded);
void Delete(QivAnim* anim);
bool PlayLabel(QivAnim* anim, const std::string& label);
bool PlayFromFrame(QivAnim* anim, int frame);
bool IsAnimating(QivAnim* anim);
// The file's animation rectangle, art pixels.
int Width(QivAnim* anim);
int Height(QivAnim* anim);
void SetTransform(QivAnim* anim, const Matrix3& transform);
void SetColor(QivAnim* anim, const Color& color);
void Update(QivAnim* anim);
void Draw(QivAnim* anim, Graphics* g);

} // namespace QivAnimStandIn

} // namespace Sorvan
