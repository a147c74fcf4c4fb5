#pragma once
// Moved to the board's game (game/boardgame); this path stays for the board's includers.
#include "game/board/PieceArt.h"
#include "game/boardgame/Piece.h"
