// Installing over an earlier installation is all or nothing: what can be
// known beforehand stops the run before its first write, and a run that
// fails later puts the folder back as it found it.
#include <string>

#include "EngineFixture.h"
#include "archive/SfxArchiveWriter.h"
#include "install/SfxUndo.h"
#include "framework/FileSystem.h"
#include "framework/FsTrace.h"
#include "support/HeldOpen.h"


namespace {

class ReinstallTest : public EngineTest {
protected:
    // An earlier installation: a read-only file, a file in a folder, and
    // a file of the user's that no entry names.
    void MakeEarlierInstallation()
    {
        FsMakeFolder(m_dest);
        FsMakeFolder(m_dest + "\\data");
        WriteBinaryFile(m_dest + "\\Rendo.exe", "earlier client");
        FsSetReadOnly(m_dest + "\\Rendo.exe");
        WriteBinaryFile(m_dest + "\\data\\text.txt", "earlier text");
        WriteBinaryFile(m_dest + "\\data\\mine.txt", "the user's own");
    }
    // The entries of a newer version; the first one (unpacked last) is
    // damaged when asked: its stream is cut by one byte.
    void WriteNewVersion(bool damaged)
    {
        const std::string config = PackBytes("new config");
        WriteBinaryFile(m_archivePath,
                        SfxBuildImage(std::string(4096, 'M'),
                                      {{"config\\client.ini.zup", damaged ? config.substr(0, config.size() - 1) : config},
                                       {"data\\text.txt.zup", PackBytes("new text")},
                                       {"Rendo.exe.zup", PackBytes("new client")}}));
    }
};

TEST_F(ReinstallTest, AFailedRunPutsTheEarlierInstallationBackAndTheNextRunInstalls)
{
    MakeEarlierInstallation();
    const std::string before = DescribeTree(m_dest);
    WriteNewVersion(true);
    EXPECT_EQ(Extract(), SFX_ERR_DAMAGED);
    EXPECT_TRUE(m_archive.HasWritten());
    EXPECT_TRUE(m_archive.WasUndoneWhole());
    EXPECT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(DescribeTree(m_dest), before);

    // The folders the failed run made and removed are made again.
    WriteNewVersion(false);
    ASSERT_EQ(Extract(), SFX_OK);
    EXPECT_EQ(ReadDest("config\\client.ini"), "new config");
    EXPECT_EQ(ReadDest("Rendo.exe"), "new client");
    EXPECT_EQ(ListFilesBelow(m_dest),
              (std::vector<std::string>{"Rendo.exe", "config\\client.ini", "data\\mine.txt", "data\\text.txt"}));
}

TEST_F(ReinstallTest, AFileNamedTwiceIsReplacedOnceAndPutBackOnce)
{
    MakeEarlierInstallation();
    const std::string before = DescribeTree(m_dest);
    // The last entry is unpacked first; the first one, last, is cut short.
    const std::string cut = PackBytes("cut short");
    const auto image = [&](bool damaged) {
        return SfxBuildImage(std::string(4096, 'M'), {{"x.txt.zup", damaged ? cut.substr(0, cut.size() - 1) : cut},
                                                      {"Rendo.exe.zup", PackBytes("second")},
                                                      {"Rendo.exe.zup", PackBytes("first")}});
    };
    WriteBinaryFile(m_archivePath, image(true));
    EXPECT_EQ(Extract(), SFX_ERR_DAMAGED);
    EXPECT_EQ(DescribeTree(m_dest), before);
    WriteBinaryFile(m_archivePath, image(false));
    ASSERT_EQ(Extract(), SFX_OK) << m_archive.GetLastErrorText().GetString();
    EXPECT_EQ(ReadDest("Rendo.exe"), "second");
    EXPECT_FALSE(FileExists(m_dest + "\\Rendo.exe.zbk"));
}

// An older version cut by a power cut could lose its journal and leave
// NAME.zbk behind. Beside the current NAME it is stale, and must never be
// put back over it; with NAME gone it is the only copy.
TEST_F(ReinstallTest, BackupsLeftWithoutAJournalNeverReplaceTheCurrentFile)
{
    MakeEarlierInstallation();
    WriteBinaryFile(m_dest + "\\Rendo.exe.zbk", "stale client");
    FsDeleteFile(m_dest + "\\data\\text.txt");
    WriteBinaryFile(m_dest + "\\data\\text.txt.zbk", "earlier text");
    WriteBinaryFile(m_dest + "\\data\\text.txt.zun", "half a new text");
    WriteNewVersion(true);
    EXPECT_EQ(Extract(), SFX_ERR_DAMAGED);
    EXPECT_TRUE(m_archive.WasUndoneWhole());
    EXPECT_EQ(ReadDest("Rendo.exe"), "earlier client");
    EXPECT_EQ(ReadDest("data\\text.txt"), "earlier text");
    EXPECT_EQ(ListFilesBelow(m_dest), (std::vector<std::string>{"Rendo.exe", "data\\mine.txt", "data\\text.txt"}));
}

// What a power cut may keep is the system's to choose, except what was
// flushed: the journal before the first change, the new contents and the
// folders' names before the commit record, the commit record before a
// backup goes, the backups' removal before the journal's. (The states
// themselves are tested natively; here the calls are seen on Windows too.)
TEST_F(ReinstallTest, EachFlushComesBeforeWhatItProtects)
{
    MakeEarlierInstallation();
    WriteNewVersion(false);
    std::vector<FsEvent> events;
    FsSetTrace([](const FsEvent& event, void* context) { static_cast<std::vector<FsEvent>*>(context)->push_back(event); },
               &events);
    const int result = Extract();
    FsSetTrace(nullptr, nullptr);
    ASSERT_EQ(result, SFX_OK);
    const std::string dest = m_dest.str(), journal = CSfxUndo::JournalPath(m_dest + "\\").str();
    const auto first = [&](FsOp op, const std::string& path, size_t from = 0) {
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].op == op && (events[i].path == path || events[i].path == path + "\\"))
                return i;
        return events.size();
    };
    size_t firstChange = events.size(), commitRecord = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (firstChange == events.size() && events[i].op == FsOp::Move)
            firstChange = i;
        if (events[i].op == FsOp::Write && events[i].path == journal)
            commitRecord = i;
    }
    EXPECT_LT(first(FsOp::FlushFile, journal), firstChange);
    EXPECT_LT(first(FsOp::FlushFolder, dest), firstChange);
    for (const char* name : {"\\Rendo.exe", "\\data\\text.txt", "\\config\\client.ini"})
        EXPECT_LT(first(FsOp::FlushFile, dest + name), commitRecord) << name;
    for (const char* folder : {"", "\\data", "\\config"})
        EXPECT_LT(first(FsOp::FlushFolder, dest + folder, firstChange), commitRecord) << folder;
    const size_t commitFlushed = first(FsOp::FlushFile, journal, commitRecord);
    const size_t backupGone = first(FsOp::Delete, dest + "\\Rendo.exe.zbk");
    EXPECT_LT(commitFlushed, backupGone);
    const size_t journalGone = first(FsOp::Delete, journal, backupGone);
    EXPECT_LT(first(FsOp::FlushFolder, dest, backupGone), journalGone);
    EXPECT_LT(journalGone, events.size());
}

TEST_F(ReinstallTest, AFreshInstallationThatFailsLeavesNothing)
{
    WriteNewVersion(true);
    const CString dest = m_dir.Path() + "\\new\\folder";
    EXPECT_EQ(Extract(dest), SFX_ERR_DAMAGED);
    EXPECT_FALSE(FileExists(m_dir.Path() + "\\new")) << DescribeTree(m_dir.Path());
}

TEST_F(ReinstallTest, AFolderThatCannotBeUsedIsRefusedBeforeTheFirstWrite)
{
    WriteNewVersion(false);
    WriteBinaryFile(m_dir.Path() + "\\a file", "");
    const std::string before = DescribeTree(m_dir.Path());
    // Relative folders would install wherever the setup was started.
#ifdef _WIN32
    for (const char* relative : {"abc", "c:abc", "  c:\\lead", "\\abc", "\\\\server", "\\\\.\\c:\\x"})
#else
    for (const char* relative : {"abc", "c:abc", "./abc"})
#endif
    {
        EXPECT_EQ(Extract(relative), SFX_ERR_BAD_FOLDER) << relative;
        EXPECT_FALSE(m_archive.HasWritten());
    }
    // A file stands where a folder has to be made.
    EXPECT_EQ(Extract(m_dir.Path() + "\\a file\\dest"), SFX_ERR_BAD_FOLDER);
    // Paths that reach Windows' limits: the folder itself, a file below it.
    const CString deep = m_dir.Path() + "\\" + CString(std::string(120, 'd').c_str());
    EXPECT_EQ(Extract(deep + "\\" + CString(std::string(130, 'e').c_str())), SFX_ERR_PATH_TOO_LONG);
    const CString folder = deep + "\\" + CString(std::string(259 - deep.GetLength() - 19, 'f').c_str());
    EXPECT_EQ(Extract(folder), SFX_ERR_PATH_TOO_LONG);
    EXPECT_EQ(m_archive.GetProblemPath(), folder + "\\config\\client.ini.zup");
    EXPECT_EQ(DescribeTree(m_dir.Path()), before);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(ReinstallTest, AFileInUseIsFoundBeforeTheFirstWriteAndTheUserCanTryAgain)
{
    MakeEarlierInstallation();
    FsMakeFolder(m_dest + "\\user");
    WriteBinaryFile(m_dest + "\\user\\keep01.pst", "the user's data");
    WriteArchive({{"Rendo.exe", "new client"}, {"user\\keep01.pst", "empty data"}, {"data\\text.txt", "new text"}});
    {
        HeldOpen client(m_dest + "\\Rendo.exe");
        // Keep mode (the marker is there) leaves the user's data out of
        // every check, open or not.
        HeldOpen data(m_dest + "\\user\\keep01.pst");
        EXPECT_EQ(Extract(), SFX_ERR_IN_USE);
        EXPECT_EQ(m_archive.GetProblemPath(), m_dest + "\\Rendo.exe");
        EXPECT_FALSE(m_archive.HasWritten());
        EXPECT_EQ(ReadDest("data\\text.txt"), "earlier text");
        client.Release();
        ASSERT_EQ(Extract(), SFX_OK) << m_archive.GetLastErrorText().GetString();
    }
    EXPECT_EQ(ReadDest("Rendo.exe"), "new client");
    EXPECT_EQ(ListFilesBelow(m_dest),
              (std::vector<std::string>{"Rendo.exe", "data\\mine.txt", "data\\text.txt", "user\\keep01.pst"}));
}

// Entries decoded ahead on other threads change nothing the run shows: the
// same files, the same progress in the same order; and a run stopped with
// entries decoded ahead of it (an interrupt, a damaged entry in the middle)
// leaves the earlier installation exactly, with nothing decoded left over.
class DecodeAheadTest : public ReinstallTest {
protected:
    // 240 entries in 12 folders (one file named twice), a damaged stream
    // at `damagedAt` when not negative, over the earlier installation's names.
    void WriteManyEntries(int damagedAt)
    {
        std::vector<SfxPackedEntry> entries;
        TestRandom random(240);
        for (int i = 0; i < 240; ++i) {
            const std::string name = i == 7 ? "Rendo.exe" : "data\\f" + std::to_string(i % 12) + "\\n" + std::to_string(i) + ".txt";
            // Random bytes: packed, each is large enough to be decoded ahead.
            const std::string packed = PackBytes(std::string(3, static_cast<char>('a' + i % 26)) + random.Bytes(4200 + i * 7) + name);
            entries.push_back({name + ".zup", i == damagedAt ? packed.substr(0, packed.size() - 1) : packed});
        }
        entries.push_back({"data\\text.txt.zup", PackBytes("new text")});
        entries.push_back({"Rendo.exe.zup", PackBytes("new client")});
        WriteBinaryFile(m_archivePath, SfxBuildImage(std::string(4096, 'M'), entries));
    }
};

TEST_F(DecodeAheadTest, OneThreadOrManyInstallTheSameFilesWithTheSameProgress)
{
    WriteManyEntries(-1);
    std::string trees[2];
    std::vector<Call> calls[2];
    const CString base = m_dest;
    for (int run = 0; run < 2; ++run) {
        m_dest = base + (run == 0 ? "1" : "4");
        MakeEarlierInstallation();
        m_archive.SetDecodeThreads(run == 0 ? 1 : 4);
        ASSERT_EQ(Extract(), SFX_OK);
        trees[run] = DescribeTree(m_dest);
        calls[run] = m_calls;
    }
    EXPECT_EQ(trees[0], trees[1]);
    ASSERT_EQ(calls[0].size(), calls[1].size());
    for (size_t i = 0; i < calls[0].size(); ++i)
        EXPECT_TRUE(calls[0][i].name == calls[1][i].name && calls[0][i].processed == calls[1][i].processed) << i;
    EXPECT_EQ(ReadDest("Rendo.exe").substr(0, 3), "hhh");  // the first record is unpacked last
}

TEST_F(DecodeAheadTest, ARunStoppedWithEntriesDecodedAheadLeavesTheEarlierInstallation)
{
    MakeEarlierInstallation();
    const std::string before = DescribeTree(m_dest);
    m_archive.SetDecodeThreads(4);

    WriteManyEntries(120);
    EXPECT_EQ(Extract(), SFX_ERR_DAMAGED);
    EXPECT_TRUE(m_archive.WasUndoneWhole());
    EXPECT_EQ(DescribeTree(m_dest), before);

    struct StopAfter {
        int pulses;
        static bool Pulse(void* context) { return --static_cast<StopAfter*>(context)->pulses > 0; }
    } stop{60};
    WriteManyEntries(-1);
    m_archive.SetPulse(&StopAfter::Pulse, &stop);
    EXPECT_EQ(Extract(), SFX_ERR_CANCELLED);
    EXPECT_TRUE(m_archive.WasUndoneWhole());
    EXPECT_EQ(DescribeTree(m_dest), before);
}

}  // namespace
