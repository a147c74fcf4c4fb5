#include <gtest/gtest.h>

#include "novaloft/Archive.h"
#include "novaloft/CircularBuffer.h"
#include "tests/novaloft/NovaloftTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace NovaloftTest;
using namespace DiffArchive;
namespace NA = NovaloftArchive;

NA::Bytes B(const std::string& s) {
    return NA::Bytes(s.begin(), s.end());
}

NA::Entry MakeEntry(const std::u16string& name, uint32_t id, const std::string& content,
                    uint32_t attributes = 0) {
    NA::Entry e;
    e.name = name;
    e.id = id;
    e.attributes = attributes;
    NA::Bytes d = NA::Sha256(B(content));
    std::copy(d.begin(), d.end(), e.digest);
    return e;
}

NA::Instruction Add(uint32_t id, const std::string& data) {
    NA::Instruction in;
    in.tag = NA::kAdd;
    in.newId = id;
    in.data = B(data);
    return in;
}

NA::Instruction Dele(uint32_t id) {
    NA::Instruction in;
    in.tag = NA::kDele;
    in.oldId = id;
    return in;
}

NA::Instruction Chng(uint32_t oldId, uint32_t newId, std::vector<NA::Op> ops) {
    NA::Instruction in;
    in.tag = NA::kChng;
    in.oldId = oldId;
    in.newId = newId;
    in.ops = std::move(ops);
    return in;
}

NA::Op MakeOp(uint32_t position, uint32_t skip, const std::string& data) {
    NA::Op op;
    op.position = position;
    op.skip = skip;
    op.data = B(data);
    return op;
}

class ArchiveFixture : public ::testing::Test {
protected:
    std::u16string Write(const NA::Bytes& bytes) {
        std::string path = mDir / ("a" + std::to_string(mCount++) + ".pca");
        EXPECT_TRUE(NA::WriteFile(path, bytes));
        return U(path);
    }
    std::u16string WriteArchive(const std::vector<NA::Entry>& oldFiles,
                                const std::vector<NA::Entry>& newFiles,
                                const std::vector<NA::Instruction>& instructions) {
        return Write(NA::WrapBody(NA::BuildBody(oldFiles, newFiles, instructions)));
    }
    TempDir mDir;
    int mCount = 0;
};

TEST(CircularBuffer, BlocksComeFromThePoolAndGoBack) {
    BlockPool pool;
    pool.InitBlockPool();
    EXPECT_EQ(pool.FreeCount(), 256u);
    {
        CircularBuffer buffer(pool);
        EXPECT_EQ(pool.FreeCount(), 255u);
        EXPECT_EQ(buffer.BlockSize(), 1024u);
    }
    EXPECT_EQ(pool.FreeCount(), 256u);
    pool.DestroyBlockPool();
    {
        CircularBuffer buffer(pool); // inactive pool: a block of its own
        EXPECT_EQ(buffer.BlockSize(), 1024u);
    }
    EXPECT_EQ(pool.FreeCount(), 0u);
}

// The bytes a block gains are zero: a grown block handed back to the pool holds the written bytes and
// zeros after them, whatever the memory held before.
TEST(CircularBuffer, GrownBytesAreZero) {
    BlockPool pool;
    pool.InitBlockPool();
    {
        std::vector<uint8_t> dirty(4097, 0xFF); // memory the growth may be given next
        asm volatile("" : : "r"(dirty.data()) : "memory");
    }
    std::vector<uint8_t> data(1024, 0xAA);
    {
        CircularBuffer buffer(pool);
        buffer.Write(data.data(), data.size());
        ASSERT_EQ(buffer.BlockSize(), 4097u);
    }
    std::unique_ptr<Block> block = pool.AcquireBlock(4097);
    ASSERT_EQ(block->size(), 4097u);
    EXPECT_TRUE(std::all_of(block->begin(), block->begin() + 1024, [](uint8_t b) { return b == 0xAA; }));
    EXPECT_EQ(std::count(block->begin() + 1024, block->end(), 0), 4097 - 1024);
}

TEST(CircularBuffer, GrowthSizes) {
    BlockPool pool;
    pool.InitBlockPool();
    std::vector<uint8_t> data(4096);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    {
        CircularBuffer buffer(pool);
        buffer.Write(data.data(), 1023);
        EXPECT_EQ(buffer.BlockSize(), 1024u);
        buffer.Write(data.data() + 1023, 1);
        EXPECT_EQ(buffer.BlockSize(), 2051u);
        std::vector<uint8_t> out(1024);
        buffer.Read(out.data(), 1024);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    }
    {
        CircularBuffer buffer(pool);
        buffer.Write(data.data(), 1024);
        EXPECT_EQ(buffer.BlockSize(), 4097u);
    }
    {
        // 100 of 500 read: growth first moves the other 400 to the block's start
        CircularBuffer buffer(pool);
        buffer.Write(data.data(), 500);
        buffer.Consume(100);
        buffer.Write(data.data() + 500, 700);
        EXPECT_EQ(buffer.Queued(), 1100u);
        EXPECT_EQ(buffer.BlockSize(), 2 * (1024u + 700) + 1);
        std::vector<uint8_t> out(1100);
        buffer.Read(out.data(), 1100);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 100));
    }
    {
        // wrapping writes and reads keep the byte order
        CircularBuffer buffer(pool);
        std::deque<uint8_t> model;
        for (int round = 0; round < 50; ++round) {
            size_t from = size_t(round * 37) % 3000;
            buffer.Write(data.data() + from, 300);
            model.insert(model.end(), data.begin() + long(from), data.begin() + long(from) + 300);
            std::vector<uint8_t> out(250);
            buffer.Read(out.data(), 250);
            buffer.Consume(250);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin())) << round;
            model.erase(model.begin(), model.begin() + 250);
        }
        EXPECT_EQ(buffer.Queued(), model.size());
    }
}

TEST_F(ArchiveFixture, LoadRefusals) {
    NA::Entry oldA = MakeEntry(u"a.txt", 1, "old");
    NA::Entry newA = MakeEntry(u"a.txt", 2, "new");
    NA::Bytes good = NA::BuildBody({oldA}, {newA}, {});
    NA::Bytes header = NA::WrapBody(NA::Bytes{});
    header.resize(12);
    NA::Bytes version1 = NA::WrapBody(good);
    version1[8] = 1;
    NA::Bytes badMagic = NA::WrapBody(good);
    badMagic[0] = 'X';
    NA::Bytes extra = good;
    extra.push_back(0);
    NA::Bytes cut = NA::WrapBody(good);
    cut.resize(cut.size() - 3); // the zlib stream never ends
    NA::Bytes garbage = header;
    garbage.insert(garbage.end(), {1, 2, 3, 4, 5});
    struct Case {
        const char* what;
        NA::Bytes bytes;
    };
    std::vector<Case> cases = {
        {"header only", header},
        {"version 1", version1},
        {"bad magic", badMagic},
        {"extra byte", NA::WrapBody(extra)},
        {"cut stream", cut},
        {"not zlib", garbage},
        {"names differ in case only",
         NA::WrapBody(
             NA::BuildBody({MakeEntry(u"Data\\A.bin", 1, ""), MakeEntry(u"DATA\\a.BIN", 2, "")}, {}, {}))},
        {"repeated id",
         NA::WrapBody(NA::BuildBody({MakeEntry(u"a", 1, ""), MakeEntry(u"b", 1, "")}, {}, {}))},
        {"add of an old id", NA::WrapBody(NA::BuildBody({oldA}, {newA}, {Add(1, "x")}))},
        {"dele of a new id", NA::WrapBody(NA::BuildBody({oldA}, {newA}, {Dele(2)}))},
        {"chng of missing ids", NA::WrapBody(NA::BuildBody({oldA}, {newA}, {Chng(2, 1, {})}))},
        {"unknown tag",
         NA::WrapBody(NA::BuildBody({oldA}, {newA}, {NA::Instruction{0x21212121, 0, 0, {}, {}}}))},
    };
    for (const char16_t* bad : {u"..\\x", u"/etc/x", u"a\\..\\..\\x", u"C:\\x", u"", u"a\\.\\b", u"x\x01"}) {
        NA::Bytes body = NA::BuildBody({MakeEntry(bad, 1, "")}, {}, {});
        cases.push_back({"unsafe name", NA::WrapBody(body)});
        body = NA::BuildBody({}, {MakeEntry(bad, 1, "x")}, {Add(1, "x")});
        cases.push_back({"unsafe new name", NA::WrapBody(body)});
    }
    // an ADD whose data runs past the body
    NA::Bytes shortAdd = NA::BuildBody({}, {newA}, {Add(2, "new")});
    shortAdd.resize(shortAdd.size() - 1);
    cases.push_back({"short add", NA::WrapBody(shortAdd)});
    for (const Case& c : cases) {
        Archive archive;
        EXPECT_FALSE(archive.Load(Write(c.bytes))) << c.what;
    }
    Archive archive;
    EXPECT_FALSE(archive.Load(U(mDir / "missing.pca")));
    EXPECT_TRUE(archive.Load(Write(NA::WrapBody(good))));
    EXPECT_EQ(archive.OldCabinet().Count(), 1u);
    EXPECT_EQ(archive.NewCabinet().FindFile(u"A.TXT")->id, 2u);
}

TEST_F(ArchiveFixture, LoadChecksTheVerifiedDigest) {
    NA::Bytes bytes = NA::WrapBody(NA::BuildBody({}, {}, {}));
    std::u16string path = Write(bytes);
    NA::Bytes digest = NA::Sha256(bytes);
    Archive archive;
    EXPECT_TRUE(archive.Load(path, digest.data()));
    digest[0] ^= 1;
    EXPECT_FALSE(archive.Load(path, digest.data()));
}

TEST_F(ArchiveFixture, InflateLimitRefusesLargeBodies) {
    std::string big(200000, 'z');
    std::u16string path = WriteArchive({}, {MakeEntry(u"big", 1, big)}, {Add(1, big)});
    uint64_t before = Archive::GetInflateLimit();
    Archive::SetInflateLimit(100000);
    Archive archive;
    EXPECT_FALSE(archive.Load(path));
    Archive::SetInflateLimit(before);
    EXPECT_TRUE(archive.Load(path));
}

TEST_F(ArchiveFixture, ChangeOpsGolden) {
    TempDir target;
    WriteText(target / "f.txt", "0123456789AB");
    std::u16string path =
        WriteArchive({MakeEntry(u"f.txt", 1, "0123456789AB")}, {MakeEntry(u"f.txt", 2, "0123XY6789ZAB")},
                     {Chng(1, 2, {MakeOp(4, 2, "XY"), MakeOp(10, 0, "Z")})});
    Archive archive;
    ASSERT_TRUE(archive.Load(path));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    EXPECT_EQ(ReadText(target / "f.txt"), "0123XY6789ZAB");
}

TEST_F(ArchiveFixture, ApplyAddsChangesAndRemoves) {
    TempDir target;
    WriteText(target / "keep.txt", "keep");
    WriteText(target / "gone.txt", "gone");
    WriteText(target / "Data/change.bin", "abcdef");
    WriteText(target / "ro.txt", "old read-only");
    fs::permissions(target / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    std::u16string path = WriteArchive(
        {MakeEntry(u"gone.txt", 1, "gone"), MakeEntry(u"Data\\change.bin", 2, "abcdef"),
         MakeEntry(u"missing.txt", 3, "")},
        {MakeEntry(u"Data\\change.bin", 10, "abXYZef"), MakeEntry(u"new\\deep\\dir\\file.txt", 11, "fresh"),
         MakeEntry(u"empty.txt", 12, ""), MakeEntry(u"ro.txt", 13, "replaced", kAttributeReadOnly)},
        {Dele(1), Chng(2, 10, {MakeOp(2, 2, "XYZ")}), Add(11, "fresh"), Add(12, ""), Dele(3),
         Add(13, "replaced")});
    Archive archive;
    ASSERT_TRUE(archive.Load(path));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    std::map<std::string, std::string> expected = {
        {"keep.txt", "keep"},  {"Data/", ""},         {"Data/change.bin", "abXYZef"},     {"new/", ""},
        {"new/deep/", ""},     {"new/deep/dir/", ""}, {"new/deep/dir/file.txt", "fresh"}, {"empty.txt", ""},
        {"ro.txt", "replaced"}};
    EXPECT_EQ(Snapshot(target.Path()), expected);
    EXPECT_EQ(fs::status(target / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ArchiveFixture, EmptyArchiveCopiesAndChangesNothing) {
    TempDir target;
    WriteText(target / "a.txt", "a");
    WriteText(target / "b/c.txt", "c");
    auto before = Snapshot(target.Path());
    Archive archive;
    ASSERT_TRUE(archive.Load(WriteArchive({}, {}, {})));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    EXPECT_EQ(Snapshot(target.Path()), before);
}

TEST_F(ArchiveFixture, RefusalsLeaveTheTargetAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> prepare;
        std::vector<NA::Entry> oldFiles, newFiles;
        std::vector<NA::Instruction> instructions;
        int result;
    };
    const std::vector<Case> cases = {
        {"old digest differs",
         [](const std::string&) {},
         {MakeEntry(u"f.txt", 1, "other")},
         {MakeEntry(u"f.txt", 2, "new")},
         {Chng(1, 2, {MakeOp(0, 5, "new")})},
         Archive::kNotApplied},
        {"new digest differs",
         [](const std::string&) {},
         {MakeEntry(u"f.txt", 1, "0123456789AB")},
         {MakeEntry(u"f.txt", 2, "something else")},
         {Chng(1, 2, {MakeOp(0, 1, "x")})},
         Archive::kCheckAfterFailed},
        {"op past the end",
         [](const std::string&) {},
         {MakeEntry(u"f.txt", 1, "0123456789AB")},
         {MakeEntry(u"f.txt", 2, "0123456789AB" + std::string(88, '\0') + "xyz")},
         {Chng(1, 2, {MakeOp(100, 0, "xyz")})},
         Archive::kCheckAfterFailed},
        {"link in the target",
         [](const std::string& dir) { fs::create_symlink("/etc/hostname", dir + "/link"); },
         {},
         {MakeEntry(u"n.txt", 1, "n")},
         {Add(1, "n")},
         Archive::kNotApplied},
        {"add with the wrong digest",
         [](const std::string&) {},
         {},
         {MakeEntry(u"n.txt", 1, "n")},
         {Add(1, "not n")},
         Archive::kCheckAfterFailed},
        {"add over a folder",
         [](const std::string& dir) { fs::create_directories(dir + "/sub/n.txt"); },
         {},
         {MakeEntry(u"sub\\n.txt", 1, "n")},
         {Add(1, "n")},
         Archive::kCheckAfterFailed},
    };
    for (const Case& c : cases) {
        TempDir target;
        WriteText(target / "f.txt", "0123456789AB");
        c.prepare(target.Path());
        auto before = Snapshot(target.Path());
        Archive archive;
        ASSERT_TRUE(archive.Load(WriteArchive(c.oldFiles, c.newFiles, c.instructions))) << c.what;
        EXPECT_EQ(archive.Apply(U(target.Path())), c.result) << c.what;
        EXPECT_EQ(Snapshot(target.Path()), before) << c.what;
    }
    Archive archive;
    ASSERT_TRUE(archive.Load(WriteArchive({}, {}, {})));
    EXPECT_EQ(archive.Apply(U(mDir / "no-such-target")), Archive::kNotApplied);
}

// Removals are checked after every instruction ran, so a name that is
// removed and added again fails the checks and changes nothing.
TEST_F(ArchiveFixture, RemovedAndAddedAgainIsRefused) {
    TempDir target;
    WriteText(target / "f.txt", "old");
    std::u16string path = WriteArchive({MakeEntry(u"f.txt", 1, "old")}, {MakeEntry(u"f.txt", 2, "new")},
                                       {Dele(1), Add(2, "new")});
    Archive archive;
    ASSERT_TRUE(archive.Load(path));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kCheckAfterFailed);
    EXPECT_EQ(ReadText(target / "f.txt"), "old");
}

TEST(ArchiveMaker, TreesInArchiveOutAppliesExactly) {
    TempDir dir;
    WriteText(dir / "A/same.txt", "same");
    WriteText(dir / "A/changed.bin", std::string(10000, 'a'));
    WriteText(dir / "A/resized.txt", "short");
    WriteText(dir / "A/old/only.txt", "bye");
    WriteText(dir / "B/same.txt", "same");
    std::string changed(10000, 'a');
    changed[5000] = 'b';
    changed[9999] = 'c';
    WriteText(dir / "B/changed.bin", changed);
    WriteText(dir / "B/resized.txt", "a little longer");
    WriteText(dir / "B/new/only.txt", "hello");
    fs::create_directories(dir / "B/old");
    std::string error;
    ASSERT_TRUE(NA::MakeArchive(dir / "A", dir / "B", dir / "u.pca", error)) << error;
    Archive archive;
    ASSERT_TRUE(archive.Load(U(dir / "u.pca")));
    EXPECT_EQ(archive.Apply(U(dir / "A")), Archive::kApplied);
    EXPECT_EQ(Snapshot(dir / "A"), Snapshot(dir / "B"));
}

} // namespace

namespace {

pid_t DeadProcessId() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A target holding a journal: the interrupted apply had staged everything, so the next run carries
// it forward. Staged files without a journal were never used: they are dropped and the target stays
// old. Either way nothing of the apply's own is left.
TEST_F(ArchiveFixture, InterruptedApplyIsCarriedForwardOrBack) {
    struct Case {
        const char* what;
        bool journal;
        bool halfDone; // the first rename had happened
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"journal written", true, false, {{"a.txt", "new a"}, {"sub/", ""}, {"sub/b.txt", "new b"}}},
        {"journal half carried out", true, true, {{"a.txt", "new a"}, {"sub/", ""}, {"sub/b.txt", "new b"}}},
        {"staging cut short", false, false, {{"a.txt", "old a"}, {"gone.txt", "gone"}}},
    };
    for (const Case& c : cases) {
        TempDir target;
        WriteText(target / "a.txt", "old a");
        WriteText(target / "gone.txt", "gone");
        fs::create_directories(target / ".novaloft-stage");
        WriteText(target / ".novaloft-stage/0", "new a");
        WriteText(target / ".novaloft-stage/1", "new b");
        if (c.halfDone) fs::rename(target / ".novaloft-stage/0", target / "a.txt");
        if (c.journal)
            WriteText(target / ".novaloft-journal",
                      "novaloft journal 1\nR\t0\ta.txt\nR\t1\tsub/b.txt\nD\t\tgone.txt\nend\n");
        else
            WriteText(target / ".novaloft-journal.tmp", "novaloft journal 1\nR\t0\ta.txt\n");
        EXPECT_TRUE(RecoverInterruptedApply(U(target.Path()))) << c.what;
        EXPECT_EQ(Snapshot(target.Path()), c.expected) << c.what;
    }
}

// A journal that is cut short or names something outside the target is not carried out.
TEST_F(ArchiveFixture, DamagedJournalsAreNotCarriedOut) {
    for (const char* journal :
         {"novaloft journal 1\nR\t0\ta.txt\n", "novaloft journal 1\nR\t0\t../a.txt\nend\n",
          "novaloft journal 1\nD\t\t/etc/passwd\nend\n", "other\nend\n"}) {
        TempDir target;
        WriteText(target / "a.txt", "old a");
        fs::create_directories(target / ".novaloft-stage");
        WriteText(target / ".novaloft-stage/0", "new a");
        WriteText(target / ".novaloft-journal", journal);
        EXPECT_FALSE(RecoverInterruptedApply(U(target.Path()))) << journal;
        EXPECT_EQ(Snapshot(target.Path()), (std::map<std::string, std::string>{{"a.txt", "old a"}}))
            << journal;
    }
}

// After a forward recovery the archive finds its work done: applying it again succeeds and changes
// nothing, where its checks before would otherwise refuse the new files.
TEST_F(ArchiveFixture, ApplyingTwiceFindsTheWorkDone) {
    TempDir target;
    WriteText(target / "f.txt", "0123456789AB");
    std::u16string path =
        WriteArchive({MakeEntry(u"f.txt", 1, "0123456789AB"), MakeEntry(u"old.txt", 2, "x")},
                     {MakeEntry(u"f.txt", 3, "0123XY6789ZAB")},
                     {Chng(1, 3, {MakeOp(4, 2, "XY"), MakeOp(10, 0, "Z")}), Dele(2)});
    Archive archive;
    ASSERT_TRUE(archive.Load(path));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    auto after = Snapshot(target.Path());
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    EXPECT_EQ(Snapshot(target.Path()), after);
    WriteText(target / "f.txt", "something else");
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kNotApplied);
}

// Working and spill folders of processes that no longer run are removed by the next apply and load;
// those of this process and unrelated folders stay.
TEST_F(ArchiveFixture, StaleWorkingFoldersOfDeadProcessesAreRemoved) {
    TempDir temp;
    Sorvan::Testing::ScopedEnvironment tmpdir("TMPDIR", temp.Path().c_str());
    const std::string dead = std::to_string(DeadProcessId());
    WriteText(temp / ("novaloft-work-" + dead + "-abcdef/a.txt"), "x");
    WriteText(temp / ("novaloft-spill-" + dead + "-abcdef/0"), "x");
    WriteText(temp / ("novaloft-work-" + std::to_string(::getpid()) + "-abcdef/a.txt"), "x");
    WriteText(temp / "novaloft-work-notanumber/a.txt", "x");
    TempDir target;
    Archive archive;
    ASSERT_TRUE(archive.Load(WriteArchive({}, {}, {})));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    EXPECT_FALSE(fs::exists(temp / ("novaloft-work-" + dead + "-abcdef")));
    EXPECT_FALSE(fs::exists(temp / ("novaloft-spill-" + dead + "-abcdef")));
    EXPECT_TRUE(fs::exists(temp / ("novaloft-work-" + std::to_string(::getpid()) + "-abcdef")));
    EXPECT_TRUE(fs::exists(temp / "novaloft-work-notanumber"));
}

// Instruction data past the spill size goes to a file while the archive loads, so a body far larger
// than memory can be applied; the file goes with the archive.
TEST_F(ArchiveFixture, LargeDataIsSpilledAndApplied) {
    std::string big(Archive::kSpillThreshold + 12345, 'q');
    big[77] = 'z';
    std::string op(Archive::kSpillThreshold + 1, 'o');
    TempDir target;
    WriteText(target / "c.bin", "0123456789");
    std::u16string path =
        WriteArchive({MakeEntry(u"c.bin", 1, "0123456789")},
                     {MakeEntry(u"big.bin", 2, big), MakeEntry(u"c.bin", 3, "01" + op + "3456789")},
                     {Add(2, big), Chng(1, 3, {MakeOp(2, 1, op)})});
    {
        Archive archive;
        ASSERT_TRUE(archive.Load(path));
        EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kApplied);
    }
    EXPECT_EQ(ReadText(target / "big.bin"), big);
    EXPECT_EQ(ReadText(target / "c.bin"), "01" + op + "3456789");
    for (auto& item : fs::directory_iterator(SorvanCommon::GetTempFolder()))
        EXPECT_EQ(item.path().filename().string().rfind("novaloft-spill-" + std::to_string(::getpid()), 0),
                  std::string::npos)
            << item.path();
}

// Spilled data reaches the target without a second copy, yet one archive applied to two targets
// leaves two separate files: changing one leaves the other as the archive made it.
TEST_F(ArchiveFixture, SpilledDataAppliedTwiceGivesSeparateFiles) {
    std::string big(Archive::kSpillThreshold + 4321, 'b');
    big[1234] = 'x';
    TempDir first, second;
    std::u16string path =
        WriteArchive({}, {MakeEntry(u"d\\big.bin", 1, big, kAttributeReadOnly)}, {Add(1, big)});
    Archive archive;
    ASSERT_TRUE(archive.Load(path));
    EXPECT_EQ(archive.Apply(U(first.Path())), Archive::kApplied);
    EXPECT_EQ(archive.Apply(U(second.Path())), Archive::kApplied);
    struct stat a, b;
    ASSERT_EQ(::stat((first / "d/big.bin").c_str(), &a), 0);
    ASSERT_EQ(::stat((second / "d/big.bin").c_str(), &b), 0);
    EXPECT_FALSE(a.st_dev == b.st_dev && a.st_ino == b.st_ino);
    EXPECT_EQ(a.st_mode & 0222, 0u);
    EXPECT_EQ(b.st_mode & 0222, 0u);
    fs::permissions(first / "d/big.bin", fs::perms::owner_write, fs::perm_options::add);
    WriteText(first / "d/big.bin", "changed");
    EXPECT_EQ(ReadText(second / "d/big.bin"), big);
}

TEST_F(ArchiveFixture, NamesOfTheApplyItselfAreRefused) {
    TempDir target;
    Archive archive;
    ASSERT_TRUE(archive.Load(WriteArchive({}, {MakeEntry(u".NovaLoft-journal", 1, "x")}, {Add(1, "x")})));
    EXPECT_EQ(archive.Apply(U(target.Path())), Archive::kNotApplied);
    EXPECT_TRUE(Snapshot(target.Path()).empty());
}

} // namespace
