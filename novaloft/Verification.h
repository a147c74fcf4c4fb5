#pragma once
// Signature tests that guard listing an update and applying its archive.
#include <cstdint>
#include <string>

#include "novaloft/DynamicContent.h"

namespace DynamicContent {

bool VerifySourceURI(IContentUpdateInformation* update);
// digestOut, when given, receives the SHA-256 of the bytes that were verified.
bool VerifyDownloadedFile(IContentUpdateInformation* update, uint8_t* digestOut = nullptr);
bool CheckSourceSignature(const std::u16string& digestText, const std::u16string& hashText);
bool CheckFileSignature(const std::u16string& digestText, const std::u16string& hashText);

// The signature test itself: hashText holds, in hexadecimal, an RSA
// signature (PKCS#1 v1.5, SHA-256) of the 32 bytes that digestText spells;
// the key is a modulus of at least 2048 bits and an exponent, both given in
// hexadecimal. Anything malformed fails.
bool CheckSignatureWithKey(const std::string& modulusHex, const std::string& exponentHex,
                           const std::u16string& digestText, const std::u16string& hashText);

// The two public keys the library is built with (empty when none was given,
// and then every signature fails).
struct PublicKeyText {
    const char* modulusHex;
    const char* exponentHex;
};
PublicKeyText SourceKeyText();
PublicKeyText FileKeyText();

} // namespace DynamicContent
