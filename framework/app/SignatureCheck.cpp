#include "framework/app/SignatureCheck.h"

#include "framework/app/BuildStamp.h"
#include "framework/app/SorvanApp.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/resources/Buffer.h"
#include "framework/resources/PakInterface.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

#ifndef SORVAN_SIGNATURE_MODULUS
#define SORVAN_SIGNATURE_MODULUS ""
#endif
#ifndef SORVAN_SIGNATURE_EXPONENT
#define SORVAN_SIGNATURE_EXPONENT ""
#endif

namespace Sorvan {

namespace {

std::mutex gKeyLock;

DataFileSignatureKey& Key() {
    // The salt is read where the release step may have stamped it.
    static DataFileSignatureKey key{SORVAN_SIGNATURE_MODULUS, SORVAN_SIGNATURE_EXPONENT,
                                    SaltFromBuildStamp(SorvanApp::WholeBuildStamp())};
    return key;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t block[4096];
    size_t n;
    while (bytes.size() < limit && (n = PakFRead(block, 1, int(sizeof block), f)) > 0)
        bytes.insert(bytes.end(), block, block + std::min(n, limit - bytes.size()));
    PakFClose(f);
    return true;
}

} // namespace

DataFileSignatureKey GetDataFileSignatureKey() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    return Key();
}

void SetDataFileSignatureKey(const DataFileSignatureKey& key) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    Key() = key;
}

uint32_t SaltFromBuildStamp(const std::string& stamp) {
    if (stamp.size() <= kBuildStampSaltAt) return 0;
    return static_cast<uint32_t>(std::atoi(stamp.substr(kBuildStampSaltAt, 8).c_str()));
}

BigInt DataFileDigest(const void* data, size_t length, uint32_t salt) {
    std::vector<uint8_t> input;
    input.reserve(length + 4);
    for (int i = 0; i < 4; ++i)
        input.push_back(static_cast<uint8_t>(salt >> (8 * i)));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        // White space never counts, so re-indenting a signed file keeps it valid.
        unsigned char c = p[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
        input.push_back(c);
    }
    return BigInt::FromMD5(input.data(), input.size());
}

bool CheckDataFileSignature(const Buffer& data, const std::string& path) {
    return CheckDataFileSignature(data, path, GetDataFileSignatureKey());
}

bool CheckDataFileSignature(const Buffer& data, const std::string& path, const DataFileSignatureKey& key) {
    std::vector<uint8_t> sig;
    if (!ReadWholeFile(path + ".sig", sig, 24)) return false;
    // Without a compiled-in key nothing can be verified.
    if (key.modulusHex.empty() || key.exponentHex.empty()) return false;
    BigInt modulus(key.modulusHex);
    if (modulus.GetBitLength() == 0) return false;
    BigInt signature(std::string(sig.begin(), sig.end()));
    BigInt digest = DataFileDigest(data.GetDataPtr(), size_t(data.GetDataLen()), key.salt);
    return BigInt::PowMod(signature, BigInt(key.exponentHex), modulus).Equals(digest);
}

bool ReadSignedDataFile(SorvanAppBase* app, const std::string& path, Buffer& out,
                        const std::string& failureText) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, size_t(1) << 30)) return false;
    Buffer data;
    if (!bytes.empty()) data.SetData(bytes.data(), int(bytes.size()));
    if (!CheckDataFileSignature(data, path)) {
        if (app) app->ShowFatalError(failureText + path);
        return false;
    }
    out = data;
    return true;
}

} // namespace Sorvan
