#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SharedImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Sorvan {
namespace {

struct CountedImage : MemoryImage {
    int* mDeleted;
    explicit CountedImage(int* deleted) : MemoryImage(nullptr), mDeleted(deleted) {}
    ~CountedImage() override { ++*mDeleted; }
};

TEST(SharedImage, CountsAndSweep) {
    int deleted = 0;
    struct Loader : SharedImageHost {
        int* deleted;
        MemoryImage* LoadSharedImage(const std::string&, const std::string&, bool) override {
            return new CountedImage(deleted);
        }
    } loader;
    loader.deleted = &deleted;
    SharedImageStore store(&loader);
    {
        bool isNew = false;
        SharedImageRef a = store.GetSharedImage("Fonts\\Main.png", "", &isNew);
        EXPECT_TRUE(isNew);
        SharedImageRef b = store.GetSharedImage("FONTS\\main.PNG", "", &isNew);
        EXPECT_FALSE(isNew);
        EXPECT_EQ(a.GetMemoryImage(), b.GetMemoryImage());
        EXPECT_EQ(a.mSharedImage->mRefCount, 2);
        store.SweepSharedImages();
        EXPECT_EQ(store.Size(), 1u);
        EXPECT_FALSE(store.NeedsSweep());
    }
    EXPECT_TRUE(store.NeedsSweep());
    EXPECT_EQ(deleted, 0); // freed at the next sweep, not at once
    store.SweepSharedImages();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(store.Size(), 0u);
}

// A reference let go on one thread while another sweeps and takes the same picture: once the count reaches 0
// the entry may be freed at once, so the release must touch nothing of it afterwards, and taking a picture
// must not write what a release reads (the thread-checking tree sees either).
TEST(SharedImage, AReleaseBesideASweepTouchesNothingFreed) {
    struct Loader : SharedImageHost {
        MemoryImage* LoadSharedImage(const std::string&, const std::string&, bool) override {
            return new MemoryImage(nullptr);
        }
    } loader;
    SharedImageStore store(&loader);
    std::atomic<bool> stop{false};
    // The other thread sweeps, and takes and lets go of the same picture too.
    std::thread sweeper([&] {
        while (!stop) {
            store.SweepSharedImages();
            SharedImageRef other = store.GetSharedImage("a.png");
        }
    });
    for (int i = 0; i < 20000; ++i) {
        bool isNew = false;
        SharedImageRef ref = store.GetSharedImage("a.png", "", &isNew);
        ASSERT_NE(ref.GetMemoryImage(), nullptr);
    }
    stop = true;
    sweeper.join();
    store.SweepSharedImages();
    EXPECT_EQ(store.Size(), 0u);
}

TEST(SharedImage, VariantsAndTheDefaultLoader) {
    SharedImageStore store;
    SharedImageRef missing = store.GetSharedImage("no such file.png");
    EXPECT_EQ(missing.GetMemoryImage(), nullptr);
    SharedImageRef blank = store.GetSharedImage("no such file.png", "!surface");
    ASSERT_NE(blank.GetMemoryImage(), nullptr); // a "!" variant never reads a file
    EXPECT_NE(blank.mSharedImage, missing.mSharedImage);
    int deleted = 0;
    SharedImageRef set = store.SetSharedImage("mine", "", new CountedImage(&deleted));
    EXPECT_EQ(store.FindSharedImage("MINE").GetMemoryImage(), set.GetMemoryImage());
    EXPECT_EQ(store.FindSharedImage("other").GetMemoryImage(), nullptr);
    store.SetSharedImage("mine", "", new CountedImage(&deleted)); // replaces and frees the old image
    EXPECT_EQ(deleted, 1);
}

TEST(SharedImage, UnsharedImagesAndOwnership) {
    int deleted = 0;
    auto* image = new CountedImage(&deleted);
    image->mFilePath = "glyphs.png";
    {
        SharedImageRef owner;
        owner.AssignUnshared(image);
        owner.mOwnsUnshared = true;
        EXPECT_EQ(owner.ToString(), "Unshared:\"glyphs.png\"");
        SharedImageRef copy(owner);
        EXPECT_EQ(copy.GetMemoryImage(), image);
        EXPECT_FALSE(copy.mOwnsUnshared);
        SharedImageRef assigned;
        assigned = owner; // assignment carries only a shared image
        EXPECT_EQ(assigned.GetMemoryImage(), nullptr);
        EXPECT_EQ(assigned.ToString(), "NULL");
        copy.Release();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);

    SharedImage shared;
    shared.mImage = nullptr;
    SharedImageRef ref(&shared);
    EXPECT_EQ(ref.ToString(), "Shared:RefCount(1):NULL");
    EXPECT_EQ(ref.GetSharedImageImage(), nullptr);
    SharedImageRef& alias = ref;
    ref = alias;
    EXPECT_EQ(shared.mRefCount, 1);
}

} // namespace
} // namespace Sorvan
