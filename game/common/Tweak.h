#pragma once
#include "framework/core/ModVal.h"

// Tweakable constants of the board's sources: the marker names the calling file and the index.
#define TWEAK_INT(index, value) ::Sorvan::GetModValInt(SORVAN_MODVAL_MARKER(index), value)
#define TWEAK_FLOAT(index, value) ::Sorvan::GetModValFloat(SORVAN_MODVAL_MARKER(index), value)
#define TWEAK_DOUBLE(index, value) ::Sorvan::GetModValDouble(SORVAN_MODVAL_MARKER(index), value)
#define TWEAK_CURVE(index, text) ::Sorvan::GetModValCurve(text, SORVAN_MODVAL_MARKER(index))
