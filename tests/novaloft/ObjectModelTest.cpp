#include <gtest/gtest.h>

#include "novaloft/ComObject.h"
#include "novaloft/ContentUpdateInformation.h"
#include "novaloft/DynamicContentSystemImpl.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace NovaloftTest;

IDynamicContentSystem* MakeSystem() {
    IDynamicContentSystem* system = nullptr;
    EXPECT_TRUE(CreateDynamicContentSystem(&system));
    return system;
}

TEST(ObjectModel, ExportRefusesNullAddress) {
    EXPECT_FALSE(CreateDynamicContentSystem(nullptr));
}

TEST(ObjectModel, QueryInterfaceAnswersOwnAndUnknownOnly) {
    IDynamicContentSystem* system = MakeSystem();
    void* out = nullptr;
    ASSERT_EQ(system->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(system));
    EXPECT_EQ(system->AddRef(), 3u); // 1 from the export, 1 from the query, this one
    system->Release();
    ASSERT_EQ(system->QueryInterface(IID_IDynamicContentSystem, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(system));
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(system->QueryInterface(IID_IContentUpdateManager, &untouched), E_NOINTERFACE);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(system->Release(), 2u);
    EXPECT_EQ(system->Release(), 1u);
    EXPECT_EQ(system->Release(), 0u);
}

TEST(ObjectModel, QueryInterfaceOnUncountedObjectIsUnexpected) {
    auto* info = new ContentVersionInformation(u"1", u"u", u"h", 1, u"f");
    void* out = nullptr;
    EXPECT_EQ(info->QueryInterface(IID_IUnknown, &out), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    info->AddRef();
    EXPECT_EQ(info->QueryInterface(IID_IContentVersionInformation, &out), S_OK);
    EXPECT_EQ(info->RefCount(), 2);
    info->Release();
    EXPECT_EQ(info->Release(), 0u);
}

TEST(ObjectModel, EachClassAnswersItsIdentifier) {
    struct Case {
        IUnknown* object;
        const GUID* own;
    };
    auto* version = new ContentVersionInformation(u"1", u"u", u"h", 1, u"f");
    version->AddRef();
    auto* update = new ContentUpdateInformation(u"p", u"v", u"l", version);
    update->AddRef();
    auto* ids = new ContentUpdateIDIterator({1, 2});
    ids->AddRef();
    auto* products = new ContentUpdateProductIterator({SorvanCommon::temp_BSTR(u"a")});
    products->AddRef();
    const Case cases[] = {{version, &IID_IContentVersionInformation},
                          {update, &IID_IContentUpdateInformation},
                          {ids, &IID_IContentUpdateIDIterator},
                          {products, &IID_IContentUpdateProductIterator}};
    const GUID* all[] = {&IID_IDynamicContentSystem,     &IID_IContentUpdateManager,
                         &IID_IContentUpdateInformation, &IID_IContentVersionInformation,
                         &IID_IContentUpdateIDIterator,  &IID_IContentUpdateProductIterator};
    for (const Case& c : cases)
        for (const GUID* iid : all) {
            void* out = nullptr;
            HRESULT hr = c.object->QueryInterface(*iid, &out);
            if (iid == c.own) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(out, static_cast<void*>(c.object));
                c.object->Release();
            } else {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(out, nullptr);
            }
        }
    products->Release();
    ids->Release();
    update->Release();
    EXPECT_EQ(version->Release(), 0u); // the update released its reference
}

TEST(ObjectModel, IdentifierOrderReadsLittleEndianWords) {
    // Word two holds Data2 in its low half and Data3 in its high half, so Data3
    // decides before Data2.
    GUID a = {1, 0xFFFF, 0x0001, {0}};
    GUID b = {1, 0x0000, 0x0002, {0}};
    EXPECT_LT(CompareIID(a, b), 0);
    GUID c = {2, 0, 0, {0}};
    EXPECT_LT(CompareIID(b, c), 0);
    // Data4 bytes 0..3 form a little-endian word: byte 3 is most significant.
    GUID d = {2, 0, 0, {0xFF, 0, 0, 0x00, 0, 0, 0, 0}};
    GUID e = {2, 0, 0, {0x00, 0, 0, 0x01, 0, 0, 0, 0}};
    EXPECT_LT(CompareIID(d, e), 0);
    EXPECT_EQ(CompareIID(IID_IUnknown, IID_IUnknown), 0);
}

TEST(ObjectModel, TableIsSortedOnceAndSearchedByBisection) {
    // A three-interface object: the table arrives unsorted.
    struct Three {
        FakeUnknown<IUnknown> first, second, third;
    } object;
    auto offset = [&object](IUnknown* part) {
        return reinterpret_cast<char*>(part) - reinterpret_cast<char*>(&object);
    };
    InterfaceEntry entries[3] = {{&IID_IContentUpdateProductIterator, offset(&object.first)},
                                 {&IID_IContentUpdateIDIterator, offset(&object.second)},
                                 {&IID_IDynamicContentSystem, offset(&object.third)}};
    InterfaceTable table{entries, 3, {}};
    struct Case {
        const GUID* iid;
        IUnknown* expected;
    };
    const Case cases[] = {{&IID_IContentUpdateProductIterator, &object.first},
                          {&IID_IContentUpdateIDIterator, &object.second},
                          {&IID_IDynamicContentSystem, &object.third}};
    for (const Case& c : cases) {
        GUID copy = *c.iid; // equal by value, not the same object
        void* out = nullptr;
        ASSERT_EQ(QueryInterfaceTable(&object, 1, table, copy, &out), S_OK);
        EXPECT_EQ(out, c.expected);
    }
    for (size_t i = 1; i < 3; ++i)
        EXPECT_LT(CompareIID(*entries[i - 1].iid, *entries[i].iid), 0);
    void* out = nullptr;
    // IUnknown gives the first entry of the sorted table.
    ASSERT_EQ(QueryInterfaceTable(&object, 1, table, IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, reinterpret_cast<char*>(&object) + entries[0].offset);
    out = nullptr;
    EXPECT_EQ(QueryInterfaceTable(&object, 1, table, IID_IContentUpdateManager, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object.first.Refs(), 1);
}

TEST(ObjectModel, FactoryReplacementReleasesEachOnce) {
    IDynamicContentSystem* system = MakeSystem();
    auto* f1 = new FakeFactory;
    auto* f2 = new FakeFactory;
    f1->mDeleteAtZero = f2->mDeleteAtZero = false;
    system->SetTransferFactory(f1);
    EXPECT_EQ(f1->Refs(), 1);
    EXPECT_EQ(system->GetTransferFactory(), f1);
    EXPECT_EQ(f1->Refs(), 1);       // borrowed
    system->SetTransferFactory(f1); // the same one again keeps one reference
    EXPECT_EQ(f1->Refs(), 1);
    system->SetTransferFactory(f2);
    EXPECT_EQ(f1->Refs(), 0);
    EXPECT_EQ(f2->Refs(), 1);
    system->SetTransferFactory(nullptr);
    EXPECT_EQ(f2->Refs(), 0);
    IContentUpdateManager* manager = reinterpret_cast<IContentUpdateManager*>(0x1);
    EXPECT_FALSE(system->CreateContentUpdateManager(&manager));
    EXPECT_EQ(manager, reinterpret_cast<IContentUpdateManager*>(0x1));
    system->SetTransferFactory(f2);
    EXPECT_FALSE(system->CreateContentUpdateManager(nullptr));
    ASSERT_TRUE(system->CreateContentUpdateManager(&manager));
    EXPECT_EQ(manager->GetSystem(), system);
    EXPECT_EQ(system->AddRef(), 3u); // export, manager, this one
    system->Release();
    EXPECT_EQ(manager->Release(), 0u);
    EXPECT_EQ(system->Release(), 0u); // the last release lets the factory go
    EXPECT_EQ(f2->Refs(), 0);
    delete f1;
    delete f2;
}

TEST(ObjectModel, IdIteratorWalksBothWays) {
    auto* it = new ContentUpdateIDIterator({7, 8, 9});
    it->AddRef();
    EXPECT_EQ(it->Current(), 7u);
    EXPECT_FALSE(it->Previous()); // on the first element
    EXPECT_EQ(it->Current(), 7u);
    EXPECT_TRUE(it->Next());
    EXPECT_TRUE(it->Next());
    EXPECT_FALSE(it->Next()); // moved past the last
    EXPECT_EQ(it->Current(), 0u);
    EXPECT_FALSE(it->Next()); // already past the end
    EXPECT_TRUE(it->Previous());
    EXPECT_EQ(it->Current(), 9u);
    it->Release();
}

TEST(ObjectModel, ProductIteratorOwnsItsTexts) {
    std::vector<SorvanCommon::temp_BSTR> names;
    names.emplace_back(std::u16string(u"a\0b", 3));
    auto* it = new ContentUpdateProductIterator(names);
    it->AddRef();
    names.clear();
    BSTR current = it->Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(SorvanCommon::BstrToString(current), std::u16string(u"a\0b", 3));
    EXPECT_FALSE(it->Next());
    EXPECT_EQ(it->Current(), nullptr);
    it->Release();
}

TEST(ObjectModel, BstrKeepsEmbeddedZerosAndLength) {
    BSTR s = SorvanCommon::SysAllocStringLen(u"ab\0cd", 5);
    EXPECT_EQ(SorvanCommon::SysStringLen(s), 5u);
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(s) - 4, 4);
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(s[5], 0);
    EXPECT_TRUE(SorvanCommon::SysReAllocString(&s, u"xyz"));
    EXPECT_EQ(SorvanCommon::SysStringLen(s), 3u);
    SorvanCommon::SysFreeString(s);
    EXPECT_EQ(SorvanCommon::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SorvanCommon::SysStringLen(nullptr), 0u);
    BSTR field = nullptr;
    EXPECT_FALSE(SorvanCommon::SetBSTR(nullptr, u"x"));
    EXPECT_TRUE(SorvanCommon::SetBSTR(&field, u"first"));
    EXPECT_TRUE(SorvanCommon::SetBSTR(&field, u"second"));
    EXPECT_EQ(SorvanCommon::BstrToString(field), u"second");
    SorvanCommon::SysFreeString(field);
}

} // namespace
