#include "novaloft/Verification.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "novaloft/common/BigInt.h"
#include "novaloft/common/Helpers.h"
#include "novaloft/common/Sha256.h"

namespace DynamicContent {

namespace {

bool HexToBytes(const std::u16string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = SorvanCommon::HexDigitValue(text[i]), lo = SorvanCommon::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// A key of fewer than 2,048 bits is refused: a 512-bit modulus is factored in hours on rented machines,
// and a key anyone can forge with lets any update or archive through.
PkeyPtr BuildKey(const std::string& modulusHex, const std::string& exponentHex) {
    SorvanCommon::BigInt modulus(modulusHex), exponent(exponentHex);
    if (modulus.BitLength() < 2048 || exponent.BitLength() < 2) return nullptr;
    std::vector<uint8_t> n = modulus.ToBytes(), e = exponent.ToBytes();
    if (!(e.back() & 1)) return nullptr;
    BIGNUM* bn = BN_bin2bn(n.data(), int(n.size()), nullptr);
    BIGNUM* be = BN_bin2bn(e.data(), int(e.size()), nullptr);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    if (bn && be && build && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, be) &&
        (params = OSSL_PARAM_BLD_to_param(build)) &&
        (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(ctx) == 1) {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) key = nullptr;
    }
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(bn);
    BN_free(be);
    return PkeyPtr(key);
}

bool VerifyWith(EVP_PKEY* key, const std::u16string& digestText, const std::u16string& hashText) {
    std::vector<uint8_t> digest, signature;
    if (!key || digestText.size() != 64 || !HexToBytes(digestText, digest) ||
        !HexToBytes(hashText, signature))
        return false;
    if (signature.size() != size_t(EVP_PKEY_get_size(key))) return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) == 1 &&
              EVP_PKEY_verify(ctx, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

// Built once, on first use; destroyed when the library is unloaded.
EVP_PKEY* SourceKey() {
    static PkeyPtr key = BuildKey(SourceKeyText().modulusHex, SourceKeyText().exponentHex);
    return key.get();
}

EVP_PKEY* FileKey() {
    static PkeyPtr key = BuildKey(FileKeyText().modulusHex, FileKeyText().exponentHex);
    return key.get();
}

} // namespace

bool CheckSignatureWithKey(const std::string& modulusHex, const std::string& exponentHex,
                           const std::u16string& digestText, const std::u16string& hashText) {
    PkeyPtr key = BuildKey(modulusHex, exponentHex);
    return VerifyWith(key.get(), digestText, hashText);
}

bool CheckSourceSignature(const std::u16string& digestText, const std::u16string& hashText) {
    return VerifyWith(SourceKey(), digestText, hashText);
}

bool CheckFileSignature(const std::u16string& digestText, const std::u16string& hashText) {
    return VerifyWith(FileKey(), digestText, hashText);
}

bool VerifyDownloadedFile(IContentUpdateInformation* update, uint8_t* digestOut) {
    if (!update || !update->GetFilePath() || !update->GetVersionInformation()) return false;
    std::string path = SorvanCommon::NativePath(SorvanCommon::BstrToString(update->GetFilePath()));
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return false;
    SorvanCommon::Sha256Context context;
    SorvanCommon::Sha256Init(context);
    std::vector<uint8_t> buffer(16384);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        SorvanCommon::Sha256Update(context, buffer.data(), got);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return false;
    uint8_t digest[32];
    SorvanCommon::Sha256Final(context, digest);
    if (digestOut) std::copy(digest, digest + 32, digestOut);
    return CheckFileSignature(SorvanCommon::DigestText(digest),
                              SorvanCommon::BstrToString(update->GetVersionInformation()->GetFileHash()));
}

bool VerifySourceURI(IContentUpdateInformation* update) {
    if (!update || !update->GetVersionInformation()) return false;
    std::string bytes = SorvanCommon::WStringToString(
        SorvanCommon::BstrToString(update->GetVersionInformation()->GetSourceURI()));
    SorvanCommon::Sha256Context context;
    SorvanCommon::Sha256Init(context);
    SorvanCommon::Sha256Update(context, bytes.data(), bytes.size());
    uint8_t digest[32];
    SorvanCommon::Sha256Final(context, digest);
    return CheckSourceSignature(SorvanCommon::DigestText(digest),
                                SorvanCommon::BstrToString(update->GetVersionInformation()->GetSourceHash()));
}

} // namespace DynamicContent
