#include "game/app/Quor3App.h"

#include "framework/graphics/MemoryImage.h"
#include "game/app/Quor3Dialog.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

AppDialog* Quor3App::CreateDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                  const std::wstring& footer, int buttonMode) {
    return new Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, id, modal, header, lines, footer,
                           buttonMode);
}

} // namespace Sorvan
