#pragma once
#include "content/ContentRecipes.h"

#include <string>
#include <vector>

namespace Sorvan::Content {

// A file of the content set: its path in the archive and its bytes.
struct ContentFile {
    std::string path;
    std::string data;
};

// The printable Latin-1 characters every font holds.
std::wstring FontCharacters();

// A layered image font for an id at an art resolution: the descriptor fonts\<art>\<stem>.txt and one
// strip image per layer beside it. False with a message when the face cannot be opened.
bool MakeFont(const FontRecipe& recipe, const std::string& name, int art, std::vector<ContentFile>* files,
              std::string* error);

} // namespace Sorvan::Content
