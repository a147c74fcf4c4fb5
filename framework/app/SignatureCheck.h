#pragma once
// Detects a changed or foreign data file by the signature in its ".sig"
// companion. A weak scheme (a 96-bit modulus): it tells a damaged or swapped
// file from the shipped one and guards nothing. Only the public half lives in
// the program; the signing half is kept by whoever signs the data files.

#include "framework/core/BigInt.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class Buffer;
class SorvanAppBase;

struct DataFileSignatureKey {
    std::string modulusHex;  // 24 hexadecimal digits
    std::string exponentHex; // 2 hexadecimal digits
    uint32_t salt = 0;
};

// The key the build compiled in; empty parts when the build gave none, and
// then every check fails.
DataFileSignatureKey GetDataFileSignatureKey();
// Replaces the key for the rest of the run (tests sign with keys they make).
void SetDataFileSignatureKey(const DataFileSignatureKey& key);

// The salt as the build stamp holds it: up to 8 characters from character 81
// (the stamp's NUL ends them), read as a decimal number; 0 when the stamp is
// shorter.
uint32_t SaltFromBuildStamp(const std::string& stamp);

// The number the signature must raise to: MD5 over the salt (32-bit little
// endian) and every byte of the data that is not white space, cut to 94 bits.
BigInt DataFileDigest(const void* data, size_t length, uint32_t salt);

// Whether the bytes read from `path` match the signature in path + ".sig".
bool CheckDataFileSignature(const Buffer& data, const std::string& path);
bool CheckDataFileSignature(const Buffer& data, const std::string& path, const DataFileSignatureKey& key);

// Reads `path` and checks its signature; on a failed check the fatal box
// shows failureText + path and nothing is handed out.
bool ReadSignedDataFile(SorvanAppBase* app, const std::string& path, Buffer& out,
                        const std::string& failureText = "Signature check failed on ");

} // namespace Sorvan
