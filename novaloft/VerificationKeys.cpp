// The public keys this build of the library trusts. They come from the build
// settings (see novaloft/CMakeLists.txt) through a generated header.
#include "novaloft/Verification.h"

#include "NovaloftKeys.h"

namespace DynamicContent {

PublicKeyText SourceKeyText() {
    return {NOVALOFT_SOURCE_KEY_MODULUS, NOVALOFT_SOURCE_KEY_EXPONENT};
}
PublicKeyText FileKeyText() {
    return {NOVALOFT_FILE_KEY_MODULUS, NOVALOFT_FILE_KEY_EXPONENT};
}

} // namespace DynamicContent
