#include "platform/d3d/D3DResource.h"
#include "platform/ddraw/DirectXErrors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Sorvan {
namespace {

TEST(DirectXErrors, NamesAndUnknownCodes) {
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x88760868u, "D3DERR_DEVICELOST"},
        {0x88760827u, "D3DERR_DEVICENOTRESET"},
        // Out of video memory is one code for DirectDraw and Direct3D 9; the DirectDraw name stands for it.
        {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
        // The general COM results the layers share give the one name the table lists.
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        // Anything else in lower-case hexadecimal, without a prefix.
        {0u, "0"},
        {0x80070005u, "80070005"},
        {0x8876abcdu, "8876abcd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDirectXErrorString(static_cast<HRESULT>(c.code)), c.text) << std::hex << c.code;
}

TEST(DirectXErrors, TheConstantsOfTheLayersKeepTheirNames) {
    EXPECT_EQ(GetDirectXErrorString(DDERR_SURFACELOST), "DDERR_SURFACELOST");
    EXPECT_EQ(GetDirectXErrorString(DDERR_DCALREADYCREATED), "DDERR_DCALREADYCREATED");
    EXPECT_EQ(GetDirectXErrorString(E_INVALIDARG), "DDERR_INVALIDPARAMS");
    EXPECT_EQ(GetDirectXErrorString(E_FAIL), "DSERR_GENERIC");
    EXPECT_EQ(GetDirectXErrorString(D3DERR_OUTOFVIDEOMEMORY), "DDERR_OUTOFVIDEOMEMORY");
    EXPECT_EQ(DDErrorName(DDERR_NOTLOCKED), "DDERR_NOTLOCKED");
}

TEST(DirectXErrors, TwoHundredAndTwoDistinctNamesAndValues) {
    size_t count = 0;
    const DirectXErrorName* names = DirectXErrorNames(&count);
    ASSERT_EQ(count, 202u);
    std::set<std::string> texts;
    std::set<uint32_t> values;
    int dd = 0, d3d = 0, ds = 0;
    for (size_t i = 0; i < count; ++i) {
        texts.insert(names[i].name);
        values.insert(names[i].code);
        std::string n = names[i].name;
        uint32_t facility = (names[i].code >> 16) & 0xFFF;
        uint32_t high = names[i].code >> 16;
        bool com = high == 0x8000 || high == 0x8004 || high == 0x8007; // the general COM results
        EXPECT_TRUE(com || facility == 0x876 || facility == 0x878) << n;
        if (n.rfind("DDERR_", 0) == 0) ++dd;
        if (n.rfind("D3DERR_", 0) == 0) ++d3d;
        if (n.rfind("DSERR_", 0) == 0) ++ds;
        EXPECT_EQ(GetDirectXErrorString(static_cast<HRESULT>(names[i].code)), n);
    }
    EXPECT_EQ(texts.size(), 202u);
    EXPECT_EQ(values.size(), 202u);
    EXPECT_EQ(dd, 109);
    EXPECT_EQ(d3d, 79);
    EXPECT_EQ(ds, 13);
}

} // namespace
} // namespace Sorvan
