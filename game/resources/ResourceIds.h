#pragma once
#include "framework/graphics/Rect.h"
#include "game/resources/ResourceIdTable.h"

#include <string>

namespace Sorvan {

class DDInterface;
class ResourceManager;

// The game's resource ids: names, the globals they bind to and the extraction of each loading group.
std::string GetResourceNameById(int id);
int GetResourceIdByName(const std::string& name);
// The id whose getter last returned this object; for sounds the object is the sound id itself.
int GetResourceIdByPointer(const void* object);
int GetResourceIdBySound(int soundId);
// The sound id bound to a resource name ("SOUND_VOICE_25K"); -1 for a name that names no sound.
int GetSoundIdByName(const std::string& name);
// The top-left corner the layout gives a loaded image, art pixels; (0, 0) for an image it does not place.
Point GetImageLayoutPosition(const MemoryImage* image);

void BindResourceGlobals(ResourceManager* manager);
// Before the bound manager goes: every global back to null (sounds 0), the offset table and the object
// map emptied, so nothing points into the manager's records.
void UnbindResourceGlobals();
int GetImageOffsetX(int id);
int GetImageOffsetY(int id);

// Typed getters: throw ResourceManagerException when the resource is not loaded (images: unless it has no
// record and missing is allowed); only the extractions catch it.
MemoryImage* GetImageById(ResourceManager* manager, const std::string& name, int id, bool allowMissing);
Font* GetFontById(ResourceManager* manager, const std::string& name, int id);
int GetSoundById(ResourceManager* manager, const std::string& name, int id);
QivAnim* GetQivAnimById(ResourceManager* manager, const std::string& name, int id);
PIEffect* GetPIEffectById(ResourceManager* manager, const std::string& name, int id);

// Fill the globals of one group after it loaded. Every id the group has is tried: a missing one is
// logged and skipped, and the result is false with the manager's first error text. "Init" also hands the
// render-effect definitions to the display (none are built without one).
bool ExtractResources2DOnly(ResourceManager* manager);
bool ExtractResourcesInit(ResourceManager* manager, DDInterface* display);
bool ExtractResourcesLoader(ResourceManager* manager);
bool ExtractResourcesLoadingThread(ResourceManager* manager);

// The render-effect definition bound to an effect id; null for another id or before "Init" was extracted.
RenderEffectDefinition* GetRenderEffectDefinitionById(int id);

// The bytes of one render-effect definition: the definition header with no technique, padded to its size.
std::string MakeRenderEffectDefinition(int bytes);

} // namespace Sorvan
