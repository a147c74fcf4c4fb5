// Data files signed at test time with a key the test makes itself.
#include "framework/app/SignatureCheck.h"
#include "framework/app/BuildStamp.h"
#include "framework/app/SorvanApp.h"
#include "framework/core/MD5.h"
#include "framework/resources/Buffer.h"
#include "tests/support/TestApp.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

using namespace Sorvan;
using u128 = unsigned __int128;

namespace {

// Arithmetic below 2^97 in 128 bits, independent of BigInt.
u128 MulMod(u128 a, u128 b, u128 m) {
    u128 r = 0;
    a %= m;
    while (b) {
        if (b & 1) r = (r + a) % m;
        a = (a << 1) % m;
        b >>= 1;
    }
    return r;
}

u128 PowMod(u128 b, u128 e, u128 m) {
    u128 r = 1 % m;
    b %= m;
    while (e) {
        if (e & 1) r = MulMod(r, b, m);
        b = MulMod(b, b, m);
        e >>= 1;
    }
    return r;
}

bool IsPrime(uint64_t n) {
    if (n < 2 || n % 2 == 0) return n == 2;
    uint64_t d = n - 1;
    int s = 0;
    while (d % 2 == 0)
        d /= 2, ++s;
    for (uint64_t a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        u128 x = PowMod(a, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int i = 1; i < s && composite; ++i) {
            x = MulMod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

// The digest's top 94 significant bits (leading zero bits do not count).
u128 Top94(u128 v) {
    int bits = 0;
    for (u128 t = v; t; t >>= 1)
        ++bits;
    return bits > 94 ? v >> (bits - 94) : v;
}

std::string Hex(u128 v, int digits) {
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[size_t(i)] = "0123456789ABCDEF"[int(v & 15)];
    return s;
}

u128 FromHex(const std::string& s) {
    u128 v = 0;
    for (char c : s)
        v = v * 16 + u128(isdigit(c) ? c - '0' : (tolower(c) - 'a' + 10));
    return v;
}

// A throwaway key: two 48-bit primes, public exponent 0x11.
struct TestKey {
    u128 n = 0, d = 0;
    DataFileSignatureKey pub;

    explicit TestKey(uint64_t seed, uint32_t salt) {
        std::mt19937_64 rng(seed);
        const uint64_t e = 0x11;
        auto prime = [&] {
            for (;;) {
                uint64_t p = (rng() & ((uint64_t(1) << 48) - 1)) | (uint64_t(1) << 47) | 1;
                if (IsPrime(p) && (p - 1) % e != 0) return p;
            }
        };
        uint64_t p = prime(), q;
        do
            q = prime();
        while (q == p);
        n = u128(p) * q;
        u128 phi = u128(p - 1) * (q - 1);
        // d = e^-1 mod phi by the extended Euclid on signed 128-bit values.
        __int128 t = 0, newT = 1, r = __int128(phi), newR = __int128(e);
        while (newR != 0) {
            __int128 k = r / newR;
            __int128 tmp = t - k * newT;
            t = newT, newT = tmp;
            tmp = r - k * newR;
            r = newR, newR = tmp;
        }
        if (t < 0) t += __int128(phi);
        d = u128(t);
        pub = {Hex(n, 24), Hex(e, 2), salt};
    }

    // The signature text of bytes, computed from MD5 here, not from the checker's digest.
    std::string Sign(const std::string& bytes) const {
        std::string input;
        for (int i = 0; i < 4; ++i)
            input += char((pub.salt >> (8 * i)) & 0xFF);
        for (char c : bytes)
            if (!std::isspace(static_cast<unsigned char>(c))) input += c;
        MD5Context ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, input.data(), input.size());
        uint8_t md[16];
        MD5Final(md, &ctx);
        u128 v = 0;
        for (uint8_t b : md)
            v = (v << 8) | b;
        return Hex(PowMod(Top94(v), d, n), 24);
    }
};

Buffer BufferOf(const std::string& s) {
    Buffer b;
    if (!s.empty()) b.SetData(s.data(), int(s.size()));
    return b;
}

struct KeyGuard {
    DataFileSignatureKey saved = GetDataFileSignatureKey();
    explicit KeyGuard(const DataFileSignatureKey& k) { SetDataFileSignatureKey(k); }
    ~KeyGuard() { SetDataFileSignatureKey(saved); }
};

const char kPartner[] = "<?xml version=\"1.0\"?>\n<properties>\n  <String id=\"PARTNER\">Test</String>\n"
                        "  <Boolean id=\"ShowAds\">false</Boolean>\n</properties>\n";

} // namespace

TEST(SignatureCheck, SignedFileVariantsTable) {
    std::random_device rd;
    uint64_t seed = (uint64_t(rd()) << 32) | rd();
    SCOPED_TRACE("key seed " + std::to_string(seed));
    TestKey key(seed, 4242);
    KeyGuard guard(key.pub);
    Testing::ScratchFolder dir;
    const std::string sig = key.Sign(kPartner);
    std::string lower = sig;
    for (char& c : lower)
        c = char(tolower(c));
    std::string reindented = kPartner;
    reindented.insert(reindented.find("<String"), "\n\t\t  \r\n");

    struct Case {
        const char* name;
        std::string data, sigFile;
        bool valid;
    } cases[] = {
        {"as signed", kPartner, sig, true},
        {"lower-case signature", kPartner, lower, true},
        {"trailing text after the signature", kPartner, sig + "\r\nsigned by the test\r\n", true},
        {"blank lines and indentation added", reindented, sig, true},
        {"one byte changed", std::string(kPartner).replace(std::string(kPartner).find("Test"), 1, "B"), sig,
         false},
        {"one byte appended", std::string(kPartner) + "x", sig, false},
        {"signature cut short", kPartner, sig.substr(0, 20), false},
        {"signature of another file", kPartner, key.Sign("other"), false},
        {"no signature file", kPartner, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("partner.xml", c.data);
        std::string path = dir / "partner.xml";
        std::remove((path + ".sig").c_str());
        if (!c.sigFile.empty()) dir.WriteFile("partner.xml.sig", c.sigFile);
        EXPECT_EQ(CheckDataFileSignature(BufferOf(c.data), path), c.valid);
    }
}

TEST(SignatureCheck, EmptyFileIsSignedOverTheSaltAlone) {
    TestKey key(7, 1234567);
    KeyGuard guard(key.pub);
    Testing::ScratchFolder dir;
    dir.WriteFile("e.dat", "");
    dir.WriteFile("e.dat.sig", key.Sign(""));
    // This salt's digest starts with two zero bits: the 94 bits kept start below them.
    EXPECT_TRUE(CheckDataFileSignature(Buffer(), dir / "e.dat"));
    DataFileSignatureKey otherSalt = key.pub;
    otherSalt.salt = 1234568;
    EXPECT_FALSE(CheckDataFileSignature(Buffer(), dir / "e.dat", otherSalt));
}

TEST(SignatureCheck, WithoutAKeyNothingVerifies) {
    TestKey key(11, 1);
    Testing::ScratchFolder dir;
    dir.WriteFile("f.xml", kPartner);
    dir.WriteFile("f.xml.sig", key.Sign(kPartner));
    KeyGuard guard(DataFileSignatureKey{});
    EXPECT_FALSE(CheckDataFileSignature(BufferOf(kPartner), dir / "f.xml"));
}

TEST(SignatureCheck, DigestIsTheTop94BitsOfTheSaltedMD5) {
    // MD5 of the four salt bytes 01 00 00 00 followed by "ab" (spaces dropped).
    BigInt d = DataFileDigest(" a\tb\n", 5, 1);
    const uint8_t input[] = {1, 0, 0, 0, 'a', 'b'};
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, input, sizeof input);
    uint8_t md[16];
    MD5Final(md, &ctx);
    u128 v = 0;
    for (uint8_t b : md)
        v = (v << 8) | b;
    EXPECT_EQ(FromHex(d.ToHexString()), Top94(v));
}

// The salt is read from character 81 (the first 80 are the number, the date and what pads them).
TEST(SignatureCheck, SaltFromTheBuildStamp) {
    std::string stamp(80, '.');
    EXPECT_EQ(SaltFromBuildStamp(stamp), 0u);
    EXPECT_EQ(SaltFromBuildStamp(stamp + "1234567 rest"), 1234567u);
    EXPECT_EQ(SaltFromBuildStamp(stamp + "0042"), 42u);
    EXPECT_EQ(SaltFromBuildStamp(stamp + std::string("7654321\0", 8)), 7654321u);
}

// A stamp holds its number and date from character 1, NULs up to character 80 and the salt's seven digits
// at characters 81-87, then its NUL; the salt read back from it signs and checks a file.
TEST(SignatureCheck, TheStampCarriesTheSaltAtCharacters81To87) {
    constexpr BuildStampText stamped = MakeBuildStamp("000012342024-05-06", "0765432");
    const std::string area(stamped.text, kBuildStampSize);
    std::string expected = "000012342024-05-06";
    expected.resize(80, '\0');
    expected += std::string("0765432\0", 8);
    EXPECT_EQ(area, expected);
    EXPECT_EQ(SaltFromBuildStamp(area.substr(0, 87)), 765432u);

    constexpr BuildStampText unstamped = MakeBuildStamp(
        "00000000SORVAN-BUILD-STAMP-AREA-------------------------------------------------", "1234567");
    EXPECT_EQ(std::string(unstamped.text), "00000000SORVAN-BUILD-STAMP-AREA-------------------------------"
                                           "------------------1234567");
    EXPECT_EQ(SaltFromBuildStamp(unstamped.text), 1234567u);

    TestKey key(31, SaltFromBuildStamp(area.substr(0, 87)));
    KeyGuard guard(key.pub);
    Testing::ScratchFolder dir;
    dir.WriteFile("d.xml", kPartner);
    dir.WriteFile("d.xml.sig", key.Sign(kPartner));
    EXPECT_TRUE(CheckDataFileSignature(BufferOf(kPartner), dir / "d.xml"));
}

// The program's own stamp holds the salt the build was given, and the check's key takes it from there.
TEST(SignatureCheck, TheKeysSaltIsTheOneInTheProgramsStamp) {
    const std::string area = SorvanApp::WholeBuildStamp();
    ASSERT_EQ(area.size(), kBuildStampSize - 1);
    EXPECT_EQ(area.substr(kBuildStampSaltAt, kBuildStampSaltDigits), SORVAN_EXPECTED_STAMP_SALT);
    EXPECT_EQ(GetDataFileSignatureKey().salt, SaltFromBuildStamp(area));
    EXPECT_EQ(GetDataFileSignatureKey().salt, uint32_t(std::atoi(SORVAN_EXPECTED_STAMP_SALT)));
    // The number and date before it are what the stamp's readers see.
    EXPECT_EQ(std::string(SorvanApp::BuildStamp()), area.substr(0, area.find('\0')));
}

// What a release step does to the program: the stamp's salt digits overwritten in place. Run in a fresh
// copy of this program, where the check's key has not been made yet, the key takes the new salt.
TEST(SignatureCheck, TheKeyTakesTheSaltTheReleaseStepStamped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto stampAndAsk = [] {
        char* area = const_cast<char*>(SorvanApp::BuildStamp());
        const long page = ::sysconf(_SC_PAGESIZE);
        auto* first = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(area) & ~uintptr_t(page - 1));
        const size_t span = size_t(area + kBuildStampSize - first);
        if (::mprotect(first, span, PROT_READ | PROT_WRITE) != 0) std::_Exit(2);
        std::memcpy(area + kBuildStampSaltAt, "0765432", kBuildStampSaltDigits);
        std::_Exit(GetDataFileSignatureKey().salt == 765432u ? 0 : 1);
    };
    EXPECT_EXIT(stampAndAsk(), ::testing::ExitedWithCode(0), "");
}

class SignedPartnerFile : public Sorvan::Test::AppTest {};

TEST_F(SignedPartnerFile, LoadsWhenSignedAndShowsTheBoxWhenTampered) {
    TestKey key(99, 31337);
    KeyGuard guard(key.pub);
    Testing::ScratchFolder dir;
    dir.WriteFile("properties/partner.xml", kPartner);
    dir.WriteFile("properties/partner.xml.sig", key.Sign(kPartner));
    auto app = MakeApp();
    Sorvan::Test::ScriptedBoxes boxes;
    const std::string path = dir.Path() + "\\properties\\partner.xml";

    Buffer loaded;
    ASSERT_TRUE(ReadSignedDataFile(app.get(), path, loaded));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetDataPtr()), size_t(loaded.GetDataLen())),
              kPartner);
    EXPECT_TRUE(boxes.texts.empty());

    std::string tampered = kPartner;
    tampered.replace(tampered.find("false"), 5, "true ");
    dir.WriteFile("properties/partner.xml", tampered);
    Buffer refused;
    EXPECT_FALSE(ReadSignedDataFile(app.get(), path, refused));
    EXPECT_EQ(refused.GetDataLen(), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Signature check failed on " + path);
    EXPECT_EQ(boxes.captions[0], "FATAL ERROR");
}
