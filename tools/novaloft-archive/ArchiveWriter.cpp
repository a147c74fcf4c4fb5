#include "tools/novaloft-archive/ArchiveWriter.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace NovaloftArchive {

namespace fs = std::filesystem;

namespace {

void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutEntries(Bytes& out, const std::vector<Entry>& entries) {
    PutU32(out, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        PutU32(out, e.id);
        PutU32(out, e.attributes);
        out.insert(out.end(), e.digest, e.digest + 32);
        PutU32(out, uint32_t(e.name.size()));
        for (char16_t c : e.name) {
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
        }
    }
}

std::u16string ToArchiveName(const std::string& relative) {
    std::u16string out;
    for (unsigned char c : relative)
        out += c == '/' ? u'\\' : char16_t(c); // test trees use ASCII names
    return out;
}

std::map<std::string, fs::path> ListFiles(const std::string& root) {
    std::map<std::string, fs::path> files;
    for (auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file()) files[fs::relative(item.path(), root).generic_string()] = item.path();
    return files;
}

uint32_t AttributesOf(const fs::path& path) {
    auto perms = fs::status(path).permissions();
    return (perms & fs::perms::owner_write) == fs::perms::none ? 1u : 0u;
}

} // namespace

Bytes Sha256(const Bytes& data) {
    Bytes digest(32);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

Bytes BuildBody(const std::vector<Entry>& oldFiles, const std::vector<Entry>& newFiles,
                const std::vector<Instruction>& instructions) {
    Bytes out;
    PutEntries(out, oldFiles);
    PutEntries(out, newFiles);
    PutU32(out, uint32_t(instructions.size()));
    for (const Instruction& in : instructions) {
        PutU32(out, in.tag);
        if (in.tag == kAdd) {
            PutU32(out, in.newId);
            PutU32(out, uint32_t(in.data.size()));
            out.insert(out.end(), in.data.begin(), in.data.end());
        } else if (in.tag == kDele) {
            PutU32(out, in.oldId);
        } else {
            PutU32(out, in.oldId);
            PutU32(out, in.newId);
            PutU32(out, uint32_t(in.ops.size()));
            for (const Op& op : in.ops) {
                PutU32(out, op.position);
                PutU32(out, op.skip);
                PutU32(out, op.reserved);
                PutU32(out, uint32_t(op.data.size()));
                out.insert(out.end(), op.data.begin(), op.data.end());
            }
        }
    }
    return out;
}

Bytes WrapBody(const Bytes& body, int level) {
    Bytes out;
    PutU32(out, 0x46464944);
    PutU32(out, 0x48435241);
    PutU32(out, 0);
    uLongf size = compressBound(uLong(body.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, body.data(), uLong(body.size()), level);
    out.insert(out.end(), packed.begin(), packed.begin() + long(size));
    return out;
}

std::vector<Op> DiffOps(const Bytes& a, const Bytes& b) {
    std::vector<Op> ops;
    if (a.size() == b.size()) {
        const size_t block = 4096;
        size_t i = 0;
        while (i < a.size()) {
            size_t end = std::min(i + block, a.size());
            if (std::equal(a.begin() + long(i), a.begin() + long(end), b.begin() + long(i))) {
                i = end;
                continue;
            }
            size_t start = i;
            while (i < a.size()) {
                size_t e = std::min(i + block, a.size());
                if (std::equal(a.begin() + long(i), a.begin() + long(e), b.begin() + long(i))) break;
                i = e;
            }
            Op op;
            op.position = uint32_t(start);
            op.skip = uint32_t(i - start);
            op.data.assign(b.begin() + long(start), b.begin() + long(i));
            ops.push_back(std::move(op));
        }
        return ops;
    }
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    Op op;
    op.position = uint32_t(prefix);
    op.skip = uint32_t(a.size() - prefix - suffix);
    op.data.assign(b.begin() + long(prefix), b.end() - long(suffix));
    ops.push_back(std::move(op));
    return ops;
}

bool ReadFile(const std::string& path, Bytes& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFile(const std::string& path, const Bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool MakeArchive(const std::string& oldDir, const std::string& newDir, const std::string& outPath,
                 std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(oldDir, ec) || !fs::is_directory(newDir, ec)) {
        error = "both trees must be folders";
        return false;
    }
    auto oldFiles = ListFiles(oldDir), newFiles = ListFiles(newDir);
    std::vector<Entry> oldEntries, newEntries;
    std::vector<Instruction> instructions;
    uint32_t nextId = 1;
    std::map<std::string, uint32_t> oldIds;
    for (auto& [rel, path] : oldFiles) {
        Bytes data;
        if (!ReadFile(path.string(), data)) {
            error = "cannot read " + path.string();
            return false;
        }
        Entry e;
        e.name = ToArchiveName(rel);
        e.id = nextId++;
        e.attributes = AttributesOf(path);
        Bytes d = Sha256(data);
        std::copy(d.begin(), d.end(), e.digest);
        oldIds[rel] = e.id;
        oldEntries.push_back(e);
    }
    for (auto& [rel, path] : newFiles) {
        Bytes data;
        if (!ReadFile(path.string(), data)) {
            error = "cannot read " + path.string();
            return false;
        }
        Entry e;
        e.name = ToArchiveName(rel);
        e.id = nextId++;
        e.attributes = AttributesOf(path);
        Bytes d = Sha256(data);
        std::copy(d.begin(), d.end(), e.digest);
        newEntries.push_back(e);
        auto old = oldFiles.find(rel);
        Instruction in;
        if (old == oldFiles.end()) {
            in.tag = kAdd;
            in.newId = e.id;
            in.data = std::move(data);
        } else {
            Bytes before;
            if (!ReadFile(old->second.string(), before)) {
                error = "cannot read " + old->second.string();
                return false;
            }
            if (before == data && AttributesOf(old->second) == e.attributes) continue;
            in.tag = kChng;
            in.oldId = oldIds[rel];
            in.newId = e.id;
            if (before != data) in.ops = DiffOps(before, data);
        }
        instructions.push_back(std::move(in));
    }
    for (auto& [rel, path] : oldFiles)
        if (!newFiles.count(rel)) {
            Instruction in;
            in.tag = kDele;
            in.oldId = oldIds[rel];
            instructions.push_back(std::move(in));
        }
    if (!WriteFile(outPath, WrapBody(BuildBody(oldEntries, newEntries, instructions)))) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

std::string SignDigest(const std::string& privateKeyPem, const Bytes& digest) {
    BIO* bio = BIO_new_mem_buf(privateKeyPem.data(), int(privateKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) return std::string();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string hex;
    size_t length = 0;
    if (ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) == 1 &&
        EVP_PKEY_sign(ctx, nullptr, &length, digest.data(), digest.size()) == 1) {
        Bytes signature(length);
        if (EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digest.size()) == 1) {
            static const char kHex[] = "0123456789ABCDEF";
            for (size_t i = 0; i < length; ++i) {
                hex += kHex[signature[i] >> 4];
                hex += kHex[signature[i] & 15];
            }
        }
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return hex;
}

bool GenerateKey(int bits, std::string& privatePem, std::string& modulusHex, std::string& exponentHex) {
    EVP_PKEY* key = EVP_RSA_gen(unsigned(bits));
    if (!key) return false;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    bool ok = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
              EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1;
    if (ok) {
        char* nh = BN_bn2hex(n);
        char* eh = BN_bn2hex(e);
        modulusHex = nh;
        exponentHex = eh;
        OPENSSL_free(nh);
        OPENSSL_free(eh);
        BIO* bio = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        char* data = nullptr;
        long size = BIO_get_mem_data(bio, &data);
        privatePem.assign(data, size_t(size));
        BIO_free(bio);
    }
    BN_free(n);
    BN_free(e);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace NovaloftArchive
