#pragma once

namespace Sorvan {

// Makes every application object compile its "compat.cfg" with this engine,
// bound to the application's property maps and recorded file access. Call once
// before the application object is built (the application itself does not
// link the engine).
void InstallConfigScriptEngine();

} // namespace Sorvan
