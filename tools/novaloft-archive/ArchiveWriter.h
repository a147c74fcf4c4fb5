#pragma once
// Writes differential archives for the content updater: from two folder
// trees, or from explicit tables and instructions (tests use the latter to
// build damaged and hostile archives).
#include <cstdint>
#include <string>
#include <vector>

namespace NovaloftArchive {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::u16string name; // "\" separated, relative
    uint32_t id = 0;
    uint32_t attributes = 0;
    uint8_t digest[32] = {};
};

struct Op {
    uint32_t position = 0;
    uint32_t skip = 0;
    uint32_t reserved = 0;
    Bytes data;
};

struct Instruction {
    uint32_t tag = 0; // "ADD ", "DELE" or "CHNG" as a little-endian word
    uint32_t oldId = 0;
    uint32_t newId = 0;
    Bytes data;          // ADD
    std::vector<Op> ops; // CHNG
};

constexpr uint32_t kAdd = 0x20444441, kDele = 0x454C4544, kChng = 0x474E4843;

Bytes Sha256(const Bytes& data);
Bytes BuildBody(const std::vector<Entry>& oldFiles, const std::vector<Entry>& newFiles,
                const std::vector<Instruction>& instructions);
// Header, then the body as one zlib stream.
Bytes WrapBody(const Bytes& body, int level = 6);
// The ops that turn old into new: runs of differing 4 KiB blocks when the
// sizes agree, else one op over the middle between common ends.
std::vector<Op> DiffOps(const Bytes& oldData, const Bytes& newData);
// Compares two trees and writes the archive; false with a message on failure.
bool MakeArchive(const std::string& oldDir, const std::string& newDir, const std::string& outPath,
                 std::string& error);

bool ReadFile(const std::string& path, Bytes& out);
bool WriteFile(const std::string& path, const Bytes& data);

// RSA (PKCS#1 v1.5, SHA-256) signature of a 32-byte digest, in upper-case
// hexadecimal; empty on failure.
std::string SignDigest(const std::string& privateKeyPem, const Bytes& digest);
// A new key pair: private key PEM, modulus and exponent in hexadecimal.
bool GenerateKey(int bits, std::string& privatePem, std::string& modulusHex, std::string& exponentHex);

} // namespace NovaloftArchive
