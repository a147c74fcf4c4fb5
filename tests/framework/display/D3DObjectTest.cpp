// 3-D objects on the Direct3D 9 device over the recording fake: loading object files, refusing damaged
// ones, and drawing meshes with the listener's hooks.
#include "framework/display/D3DObject.h"
#include "framework/display/D3DObjectFile.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tools/p3d/P3DWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace Sorvan::Test {
namespace {

// Files and shared images in memory, standing in for the application's file access. Made before the
// device, so that its images outlive the device's textures of them.
class ObjectFiles : public FontHost {
public:
    ObjectFiles() : mPrevious(GetFontHost()) { SetFontHost(this); }
    ~ObjectFiles() override { SetFontHost(mPrevious); }
    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool*, bool) override {
        if (mLog) mLog->Add("GetSharedImage " + name);
        return mStore.FindSharedImage(name, variant);
    }
    bool ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool) override {
        auto it = mFiles.find(path);
        if (it == mFiles.end()) return false;
        out->assign(it->second.begin(), it->second.end());
        return true;
    }
    MemoryImage* AddImage(const std::string& name) {
        auto* image = new MemoryImage();
        image->Create(4, 4);
        mStore.SetSharedImage(name, "", image);
        return image;
    }

    CallLog* mLog = nullptr;
    FontHost* mPrevious;
    SharedImageStore mStore;
    std::map<std::string, std::string> mFiles;
};

// Writes every hook into the log; may supply a mesh's texture itself.
class LoggingListener : public D3DObjectListener {
public:
    explicit LoggingListener(CallLog& log) : mLog(log) {}
    void OnObjectLoading(D3DObject*) override { mLog.Add("OnObjectLoading"); }
    void OnMeshProperty(D3DObject*, const std::string& group, const std::string& mesh, const std::string& key,
                        const std::string& value) override {
        mLog.Add("OnMeshProperty " + group + "/" + mesh + " " + key + "=" + value);
    }
    void LoadMeshTexture(SharedImageRef& out, D3DObject*, const std::string&, const std::string& mesh,
                         const std::string& key, const std::string& file) override {
        mLog.Add("LoadMeshTexture " + mesh + " " + key + " " + file);
        if (mSupplied && file == mSuppliedFile) out.AssignUnshared(mSupplied);
    }
    void OnBeforeDrawObject(D3DObject*) override { mLog.Add("OnBeforeDrawObject"); }
    void OnAfterDrawObject(D3DObject*) override { mLog.Add("OnAfterDrawObject"); }
    void OnBeforeDrawMesh(D3DObject*, const std::string& group, const std::string& mesh, bool bump) override {
        mLog.Add("OnBeforeDrawMesh " + group + "/" + mesh + (bump ? " bump" : ""));
    }
    void OnAfterDrawMesh(D3DObject*, const std::string& group, const std::string& mesh) override {
        mLog.Add("OnAfterDrawMesh " + group + "/" + mesh);
    }

    CallLog& mLog;
    MemoryImage* mSupplied = nullptr;
    std::string mSuppliedFile;
};

P3DMesh Triangle(const std::string& name, const std::string& texture) {
    P3DMesh m;
    m.name = name;
    if (!texture.empty()) m.properties.push_back({"texture0.fileName", texture});
    m.vertices = {{0, 0, 0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                  {1, 0, 0, 0, 0, 1, 0xFF00FF00, 1, 0},
                  {0, 1, 0, 0, 0, 1, 0xFF0000FF, 0, 1}};
    m.indices = {0, 1, 2};
    return m;
}

struct ObjectTest : ::testing::Test {
    ObjectFiles files;
    Device9 f;
    LoggingListener listener{f.log};
    std::unique_ptr<D3DObject> object;

    void SetUp() override {
        files.mLog = &f.log;
        ASSERT_TRUE(f.Init());
    }
    // A new object of that name, listened to, loaded on the device.
    bool Load(const std::string& name) {
        object = std::make_unique<D3DObject>(f.display.get());
        object->SetListener(&listener);
        object->mName = name;
        return f.device->LoadObject(object.get());
    }
    std::vector<std::string> Meshes() {
        std::vector<std::string> names;
        if (object->mFrame)
            for (auto& m : object->mFrame->mMeshes)
                names.push_back(m->mGroupName + "/" + m->mMeshName + " " + std::to_string(m->mVertexCount) +
                                "v " + std::to_string(m->mIndexCount) + "i");
        return names;
    }
};

TEST_F(ObjectTest, EveryVersionLoadsWhatTheWriterStored) {
    files.AddImage("stone.png");
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        P3DMesh absent = Triangle("absent", "");
        absent.present = false;
        P3DMesh quad = Triangle("quad", "stone.png");
        quad.vertices.push_back({1, 1, 0, 0, 0, 1, 0xFFFFFFFF, 1, 1});
        quad.indices.insert(quad.indices.end(), {2, 1, 3});
        std::vector<P3DMesh> first = {Triangle("tri", "stone.png")};
        if (version == 2) first.push_back(absent);
        first.push_back(quad);
        files.mFiles["model.p3d"] =
            WriteP3D({{"first", first}, {"second", {Triangle("plain", "")}}}, version);
        ASSERT_TRUE(Load("model.p3d"));
        EXPECT_FALSE(object->mLoadFailed);
        EXPECT_EQ(Meshes(), (Strings{"first/tri 3v 3i", "first/quad 4v 6i", "second/plain 3v 3i"}));
        const D3DObjectMesh& quadMesh = *object->mFrame->mMeshes[1];
        EXPECT_EQ(quadMesh.mVertexFormat, kP3DVertexFormat);
        EXPECT_EQ(quadMesh.mVertexStride, 36);
        float x3 = 0;
        std::memcpy(&x3, quadMesh.mVertexData.get() + 3 * 36, 4);
        EXPECT_EQ(x3, 1.0f);
        EXPECT_EQ(quadMesh.mIndexData[5], 3);
        EXPECT_NE(quadMesh.mTexture.GetMemoryImage(), nullptr);
        EXPECT_EQ(object->mFrame->mMeshes[2]->mTexture.GetMemoryImage(), nullptr);
    }
}

// One group "g" holding a version-1 mesh "m" with two texture properties and a bump file, byte by byte.
std::string HandMadeFile() {
    std::string s;
    auto u8 = [&](int v) { s += static_cast<char>(v); };
    auto u16 = [&](int v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto str = [&](const std::string& t) {
        u16(static_cast<int>(t.size()));
        s += t;
    };
    u32(0x3DBEEF00);
    u32(1);
    u16(1);
    str("g");
    u16(1);
    str("m");
    u16(3);
    str("texture0.fileName"), str("first.png");
    str("bump.fileName"), str("bumps.png");
    str("texture0.fileName"), str("second.png");
    u16(0x7777); // reserved
    u32(0x152);
    u16(3);
    for (int i = 0; i < 3 * 36; ++i)
        u8(i);
    u16(1);
    u16(2), u16(0), u16(1);
    return s;
}

TEST_F(ObjectTest, AHandMadeFileTheLastTexturePropertyAndTheBumpMap) {
    files.mFiles["dir\\hand.p3d"] = HandMadeFile();
    MemoryImage* second = files.AddImage("dir/second.png");
    MemoryImage* bumps = files.AddImage("dir/bumps.png");
    ASSERT_TRUE(Load("dir\\hand.p3d"));
    EXPECT_EQ(f.log.With("On"), (Strings{"OnObjectLoading", "OnMeshProperty g/m texture0.fileName=first.png",
                                         "OnMeshProperty g/m bump.fileName=bumps.png",
                                         "OnMeshProperty g/m texture0.fileName=second.png"}));
    EXPECT_EQ(f.log.With("LoadMeshTexture"), (Strings{"LoadMeshTexture m texture0.fileName second.png",
                                                      "LoadMeshTexture m bump.fileName bumps.png"}));
    EXPECT_EQ(f.log.With("GetSharedImage"),
              (Strings{"GetSharedImage dir/second.png", "GetSharedImage dir/bumps.png"}));
    const D3DObjectMesh& mesh = *object->mFrame->mMeshes[0];
    EXPECT_EQ(mesh.mTexture.GetMemoryImage(), second);
    EXPECT_EQ(second->mFlags & 0x81, 0x81);
    EXPECT_EQ(mesh.mBumpTexture.GetMemoryImage(), bumps);
    EXPECT_EQ(bumps->mFlags & 0x81, 0x01);
    EXPECT_EQ(mesh.mVertexFormat, 0x152u);
    EXPECT_EQ(mesh.mVertexData[107], 107);
    EXPECT_EQ(std::vector<uint16_t>(mesh.mIndexData.get(), mesh.mIndexData.get() + 3),
              (std::vector<uint16_t>{2, 0, 1}));
}

TEST_F(ObjectTest, WithoutPixelShadersTwoTheBumpFileIsIgnored) {
    ObjectFiles gFiles;
    Device9 g;
    gFiles.mLog = &g.log;
    g.fake.caps.PixelShaderVersion = 0xFFFF0104;
    ASSERT_TRUE(g.Init());
    gFiles.mFiles["hand.p3d"] = HandMadeFile();
    gFiles.AddImage("second.png");
    D3DObject o(g.display.get());
    o.mName = "hand.p3d";
    ASSERT_TRUE(g.device->LoadObject(&o));
    EXPECT_EQ(g.log.With("GetSharedImage"), (Strings{"GetSharedImage second.png"}));
    EXPECT_EQ(o.mFrame->mMeshes[0]->mBumpTexture.GetMemoryImage(), nullptr);
}

TEST_F(ObjectTest, AListenerSuppliedTextureNeedsNoFileAndGetsTheSameFlags) {
    MemoryImage supplied;
    supplied.Create(2, 2);
    listener.mSupplied = &supplied;
    listener.mSuppliedFile = "gem.png";
    files.mFiles["gem.p3d"] = WriteP3D({{"g", {Triangle("tri", "gem.png")}}});
    ASSERT_TRUE(Load("gem.p3d"));
    EXPECT_TRUE(f.log.With("GetSharedImage").empty());
    EXPECT_EQ(object->mFrame->mMeshes[0]->mTexture.GetMemoryImage(), &supplied);
    EXPECT_EQ(supplied.mFlags & 0x81, 0x81);
    object.reset();
}

TEST_F(ObjectTest, AMissingTextureFailsTheLoadAfterTheMeshesBeforeIt) {
    files.AddImage("stone.png");
    files.mFiles["model.p3d"] = WriteP3D(
        {{"g", {Triangle("tri", "stone.png"), Triangle("lost", "nowhere.png"), Triangle("after", "")}}});
    EXPECT_FALSE(Load("model.p3d"));
    EXPECT_TRUE(object->mLoadFailed);
    EXPECT_EQ(Meshes(), (Strings{"g/tri 3v 3i"}));
}

// A damaged file is refused before anything of the object changes: its earlier meshes stay.
TEST_F(ObjectTest, DamagedFilesAreRefusedWhole) {
    files.mFiles["good.p3d"] = WriteP3D({{"g", {Triangle("tri", "")}}});
    ASSERT_TRUE(Load("good.p3d"));
    const std::string good = files.mFiles["good.p3d"];
    // Offsets in a version-2 file of one group "g" and one mesh "tri" without properties.
    const size_t vertexCountAt = 4 + 4 + 2 + 3 + 2 + 1 + 5 + 2 + 2 + 4;
    const size_t triangleCountAt = vertexCountAt + 2 + 3 * 36;
    struct Case {
        const char* name;
        size_t at;
        std::string bytes;
    } cases[] = {
        {"magic", 0, std::string("\x01\xEF\xBE\x3D", 4)},
        {"version 3", 4, std::string("\x03\0\0\0", 4)},
        {"negative vertex count", vertexCountAt, "\xFF\xFF"},
        {"negative triangle count", triangleCountAt, "\xFF\xFF"},
        {"index at the vertex count", triangleCountAt + 2 + 4, std::string("\x03\0", 2)},
        {"index past it", triangleCountAt + 2, "\xFF\xFF"},
        {"negative mesh count", 4 + 4 + 2 + 3, "\xFE\xFF"},
        {"string longer than the file", 4 + 4 + 2, std::string("\x00\x70", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        D3DObjectFile parsed;
        std::string error;
        EXPECT_FALSE(parsed.Parse(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &error));
        EXPECT_FALSE(error.empty());
        files.mFiles["bad.p3d"] = bad;
        object->mName = "bad.p3d";
        EXPECT_FALSE(f.device->LoadObject(object.get()));
        EXPECT_EQ(Meshes(), (Strings{"g/tri 3v 3i"}));
    }
    // Cut short anywhere.
    for (size_t length = 0; length < good.size(); ++length) {
        D3DObjectFile parsed;
        std::string error;
        EXPECT_FALSE(parsed.Parse(reinterpret_cast<const uint8_t*>(good.data()), length, &error)) << length;
    }
    // A negative version is read as 0 (no present bytes), and a negative group count as none.
    std::string v0 = WriteP3D({{"g", {Triangle("tri", "")}}}, 0);
    v0.replace(4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    D3DObjectFile parsed;
    ASSERT_TRUE(parsed.Parse(reinterpret_cast<const uint8_t*>(v0.data()), v0.size(), nullptr));
    EXPECT_EQ(parsed.mVersion, 0);
    ASSERT_EQ(parsed.mGroups.size(), 1u);
    v0.replace(8, 2, "\xFF\xFF");
    ASSERT_TRUE(parsed.Parse(reinterpret_cast<const uint8_t*>(v0.data()), v0.size(), nullptr));
    EXPECT_TRUE(parsed.mGroups.empty());
}

TEST_F(ObjectTest, DrawingUploadsOnceAndCallsTheListenersHooks) {
    files.AddImage("stone.png");
    files.mFiles["model.p3d"] = WriteP3D({{"g", {Triangle("a", "stone.png"), Triangle("b", "")}}});
    ASSERT_TRUE(Load("model.p3d"));
    Matrix4 world;
    ASSERT_TRUE(f.device->EnsureInScene());
    f.log.Clear();
    f.device->DrawObject(object.get(), &world, Color(255, 255, 255, 255), true);
    const Strings first = f.log.Entries();
    // The texture (after the screen's render target and its system-memory copy) is made at its first use; the
    // defaults reach the device at the first mesh's draw, after the listener's hook; the second mesh changes
    // only its buffers and texture.
    EXPECT_EQ(first, (Strings{
                         "Clear 0 2 ff000000 1",
                         "OnBeforeDrawObject",
                         "CreateVertexBuffer 108 u0 fvf152 p1 -> vb1",
                         "Lock vb1 0 0 800",
                         "Unlock vb1",
                         "CreateIndexBuffer 6 f101 p1 -> ib1",
                         "Lock ib1 0 0 800",
                         "Unlock ib1",
                         "CreateTexture 8x8 l1 u0 f21 p1 -> tex3",
                         "LockRect tex3.0 null 0",
                         "UnlockRect tex3.0",
                         "OnBeforeDrawMesh g/a",
                         "SetIndices ib1",
                         "SetStreamSource 0 vb1 0 36",
                         "SetFVF 152",
                         "SetTexture 0 tex3",
                         "SetTransform 256 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1",
                         "SetRenderState 139 1077952576",
                         "LightEnable 0 1",
                         "SetLight 0 type 3 d(1,1,1,1) s(0,0,0,1) a(0,0,0,1) pos(0,0,0) "
                         "dir(0.707107,0,0.707107) range 1.84467e+19 att(0,1,0)",
                         "SetRenderState 22 3",
                         "SetRenderState 7 1",
                         "SetRenderState 14 1",
                         "SetSamplerState 0 2 1",
                         "SetSamplerState 0 1 1",
                         "SetRenderState 137 1",
                         "SetSamplerState 0 7 2",
                         "SetSamplerState 0 5 2",
                         "SetSamplerState 0 6 2",
                         "SetRenderState 25 8",
                         "DrawIndexedPrimitive 4 0 0 3 0 1",
                         "OnAfterDrawMesh g/a",
                         "CreateVertexBuffer 108 u0 fvf152 p1 -> vb2",
                         "Lock vb2 0 0 800",
                         "Unlock vb2",
                         "CreateIndexBuffer 6 f101 p1 -> ib2",
                         "Lock ib2 0 0 800",
                         "Unlock ib2",
                         "OnBeforeDrawMesh g/b",
                         "SetIndices ib2",
                         "SetStreamSource 0 vb2 0 36",
                         "SetTexture 0 null",
                         "DrawIndexedPrimitive 4 0 0 3 0 1",
                         "OnAfterDrawMesh g/b",
                         "OnAfterDrawObject",
                     }));
    f.log.Clear();
    f.device->DrawObject(object.get(), &world, Color(255, 255, 255, 255), false);
    EXPECT_TRUE(f.log.With("CreateVertexBuffer").empty());
    EXPECT_TRUE(f.log.With("CreateIndexBuffer").empty());
    EXPECT_EQ(f.log.Count("OnBeforeDrawObject"), 1);
    EXPECT_EQ(object->mFrame->mMeshes[0]->mVertexData, nullptr);
}

// A buffer that cannot be made even after evicting stops the drawing: later meshes are skipped, the
// listener still hears the end, and the next draw tries again.
TEST_F(ObjectTest, ABufferThatCannotBeMadeStopsTheDrawing) {
    files.mFiles["model.p3d"] = WriteP3D({{"g", {Triangle("a", ""), Triangle("b", "")}}});
    ASSERT_TRUE(Load("model.p3d"));
    ASSERT_TRUE(f.device->EnsureInScene());
    f.fake.FailCall("CreateVertexBuffer", D3DERR_NOTAVAILABLE, 0, 2);
    f.log.Clear();
    Matrix4 world;
    f.device->DrawObject(object.get(), &world, Color(255, 255, 255, 255), false);
    EXPECT_EQ(f.log.With("EvictManagedResources").size(), 1u);
    EXPECT_EQ(f.log.With("CreateVertexBuffer").size(), 2u);
    EXPECT_TRUE(f.log.With("DrawIndexedPrimitive").empty());
    EXPECT_TRUE(f.log.With("OnBeforeDrawMesh").empty());
    EXPECT_EQ(f.log.Count("OnAfterDrawObject"), 1);
    EXPECT_EQ(LastD3DError, ": D3DERR_NOTAVAILABLE");
    LastD3DError.clear();
    f.log.Clear();
    f.device->DrawObject(object.get(), &world, Color(255, 255, 255, 255), false);
    EXPECT_EQ(f.log.With("DrawIndexedPrimitive").size(), 2u);
    EXPECT_EQ(f.fake.LiveCount(D3DPOOL_MANAGED), 4);
}

} // namespace
} // namespace Sorvan::Test
