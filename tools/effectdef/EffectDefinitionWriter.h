#pragma once
#include "framework/display/EffectDefinition.h"

#include <string>

namespace Sorvan {

// Writes a definition in the compiled render-effect format the display reads: header, techniques with
// their annotations and passes (states, shaders, constant tables), the end marker and zero padding to a
// multiple of 4 bytes. False (and no bytes) when an item does not fit its field: a name or string longer
// than 32767 bytes, more than 255 annotations, a shader of 32768 bytes or more.
bool WriteEffectDefinition(const EffectDefinition& definition, std::string* out);

// The bytes of a GLSL shader as the OpenGL device takes them in place of bytecode: the "GLSL" tag, the text,
// a zero byte, padded with zeros to whole 32-bit tokens.
std::vector<uint8_t> GLSLShaderBytes(const std::string& text);

// Annotations as the writer stores them.
EffectAnnotation MakeAnnotation(const std::string& name, bool value);
EffectAnnotation MakeAnnotation(const std::string& name, int32_t value);
EffectAnnotation MakeAnnotation(const std::string& name, float value);
EffectAnnotation MakeAnnotation(const std::string& name, const float (&value)[4]);
EffectAnnotation MakeAnnotation(const std::string& name, const std::string& value);

// Reads a definition from the writer's text description (see sorvan-effectdef's usage); shader files are
// read relative to baseFolder. False with a message naming the line on any error.
bool ParseEffectDescription(const std::string& text, const std::string& baseFolder,
                            EffectDefinition* definition, std::string* error);

} // namespace Sorvan
