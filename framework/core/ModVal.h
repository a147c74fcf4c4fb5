#pragma once

#include <map>
#include <string>

// Tweakable constants: a call site passes its compiled default and a marker
// text naming it ("SORVAN_SORVANMODVAL" + source path + index + "," + line)
// and gets the override kept for that marker, or the default. Markers are
// never written to; each marker text gets one record, created on its first
// fetch under a lock and kept for the rest of the run. Patching the marker in
// place with its record's address would write into a string literal
// (undefined behaviour: read-only data, and equal literals may be one), and
// registering without a lock lets two threads fetching one marker make two
// records.
namespace Sorvan {

#define SORVAN_MODVAL_STR2(x) #x
#define SORVAN_MODVAL_STR(x) SORVAN_MODVAL_STR2(x)
// Marker of the tweakable number `index` of the current source file.
#define SORVAN_MODVAL_MARKER(index) "SORVAN_SORVANMODVAL" __FILE__ #index "," SORVAN_MODVAL_STR(__LINE__)

inline constexpr char kModValPrefix[] = "SORVAN_SORVANMODVAL";

struct ModValRecord {
    int overridden = 0; // when not 0 the values below replace the defaults
    int intValue = 0;
    double doubleValue = 0.0;
    std::string textValue;
    const char* curveText = nullptr; // stable text shared by equal definitions
};

int GetModValInt(const char* marker, int defaultValue);
double GetModValDouble(const char* marker, double defaultValue);
float GetModValFloat(const char* marker, float defaultValue);
// The pointer stays valid until the text override of the marker is replaced.
const char* GetModValString(const char* marker, const char* defaultValue);
// Address of the marker's curve text pointer; curve objects keep it and read
// their definition through it, which changes only when the tweak is replaced.
const char* const* GetModValCurve(const char* defaultDefinition, const char* marker);

// The state a tweaking tool works on.
bool IsModValRegistered(const char* marker);
std::string GetFirstModValMarker();                 // empty before the first fetch
std::map<std::string, bool> GetModValSourcePaths(); // source path of each registered marker
// Overrides register the marker when it was not fetched yet.
void SetModValInt(const char* marker, int value);
void SetModValDouble(const char* marker, double value);
void SetModValString(const char* marker, const std::string& value);
void SetModValCurve(const char* marker, const std::string& definition);
void ClearModValOverride(const char* marker);
// Forgets every marker and override, as at the start of a run, so that tests can run twice in one
// process. Curve text pointers handed out before stay valid; they keep the text they had.
void ResetModValRegistry();

} // namespace Sorvan
