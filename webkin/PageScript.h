#pragma once
// Scripts the library runs in pages. Text that comes from the game or a
// page enters them only JSON-encoded, never pasted.

#include "webkin/WebEngine.h"

#include <string>
#include <vector>

namespace Webkin {

// Runs before the page's own scripts in every document: takes the binding
// into a closure and deletes it from the global object, defines
// Client.<name> for the registered names, and (when `watch` is set) reports
// title changes and the cursor under the pointer.
std::string BootstrapScript(const std::string& bindingName, const std::vector<std::string>& names,
                            bool watch);

// globalThis[name] = value, both JSON-encoded.
std::string PropertyScript(const std::string& name, const Engine::JSValue& value);

// CSS zoom on the root element, now or as soon as it exists.
std::string ZoomScript(double factor);

extern const char kDeselectScript[];
extern const char kContentTextScript[];

} // namespace Webkin
