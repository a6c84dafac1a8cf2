// The record of what an installation wrote, and its removal from it.
#include <string>
#include <vector>

#include "archive/SfxArchiveWriter.h"
#include "framework/FileSystem.h"
#include "install/SfxInstallRecord.h"
#include "install/SfxRemoval.h"
#include "install/SfxUninstaller.h"
#include "unit/archive/EngineFixture.h"

namespace {

// Copies the engine's protected-file names into a vector, the form CSfxRemoval takes them in; the
// removal tests build it again after each run.
std::vector<CString> ProtectedNames(CSfxAppState& app)
{
    std::vector<CString> names;
    for (int i = 0; i < app.m_protectedFiles.GetSize(); ++i)
        names.push_back(app.m_protectedFiles.GetAt(i));
    return names;
}

TEST(InstallRecordTest, ARecordCutShortOrChangedAnywhereIsRefusedWhole)
{
    CSfxInstallRecord record;
    record.AddFile({"Rendo.exe", 12, CSha256::Of("client", 6), false});
    record.AddFile({"user\\keep01.pst", 3, CSha256::Of("abc", 3), true});
    // A name holding a tab and a line break, and a file of no bytes, must come through the round
    // trip byte for byte, which the Serialize comparison below checks.
    record.AddFile({"odd\tname\nwith breaks.txt", 0, CSha256::Of("", 0), false});
    record.AddFolder("");
    record.AddFolder("user");
    const std::string bytes = record.Serialize();
    CSfxInstallRecord read;
    ASSERT_TRUE(read.Parse(bytes));
    EXPECT_EQ(read.Serialize(), bytes);
    EXPECT_TRUE(read.Files()[1].userData);
    // Every prefix is refused, from the empty one up to the record minus its last byte.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(read.Parse(bytes.substr(0, length))) << length;
    // Every seventh byte is changed by flipping bit 0x20; after each refusal the reader holds
    // nothing, although the parse above had filled it.
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::string changed = bytes;
        changed[at] ^= 0x20;
        EXPECT_FALSE(read.Parse(changed)) << at;
        EXPECT_TRUE(read.Empty());
    }
}

// A record far larger than the window it is read through: every file
// comes back, and a change deep inside is still found.
TEST(InstallRecordTest, ALargeRecordIsReadWholeThroughItsWindow)
{
    CSfxInstallRecord record;
    // 6000 files spread over 97 folders, each with the digest of its own index, and every fifth
    // marked as user data.
    for (int i = 0; i < 6000; ++i)
        record.AddFile({CString(("plugins\\set" + std::to_string(i % 97) + "\\file" + std::to_string(i) + ".dat").c_str()),
                        static_cast<uint64_t>(i), CSha256::Of(&i, sizeof i), i % 5 == 0});
    record.AddFolder("plugins");
    const std::string bytes = record.Serialize();
    // The record must outgrow the window it is read through, or the test proves nothing about
    // reading in pieces.
    ASSERT_GT(bytes.size(), 600000u);
    CSfxInstallRecord read;
    ASSERT_TRUE(read.Parse(bytes));
    EXPECT_EQ(read.Serialize(), bytes);
    // One byte a third of the way in and one 80 bytes before the end, so a change far from the
    // start is found too.
    for (size_t at : {bytes.size() / 3, bytes.size() - 80}) {
        std::string changed = bytes;
        changed[at] ^= 0x01;
        EXPECT_FALSE(read.Parse(changed)) << at;
    }
    // A single byte added after a whole record is refused as well.
    EXPECT_FALSE(read.Parse(bytes + "x"));
}

class InstallRecordEngineTest : public EngineTest {
protected:
    InstallRecordEngineTest() { m_archive.SetKeepInstallRecord(true); }

    // With `damaged`, the first entry loses the last byte of its packed stream, so the run fails
    // with SFX_ERR_DAMAGED.
    void WriteVersion(const std::vector<std::pair<std::string, std::string>>& files, bool damaged = false)
    {
        std::vector<SfxPackedEntry> entries;
        for (const auto& [name, content] : files)
            entries.push_back({name + ".zup", PackBytes(content)});
        if (damaged)
            entries.front().packed.pop_back();
        WriteBinaryFile(m_archivePath, SfxBuildImage(std::string(4096, 'M'), entries));
    }

    // A failed read is reported through EXPECT_TRUE, and the record is returned either way.
    CSfxInstallRecord Record()
    {
        CSfxInstallRecord record;
        CString error;
        EXPECT_TRUE(record.Read(m_dest + "\\", &error)) << error.GetString();
        return record;
    }
};

TEST_F(InstallRecordEngineTest, TheRecordNamesWhatEveryRunWroteAndAFailedRunLeavesItAsItWas)
{
    WriteVersion({{"Rendo.exe", "client 1"}, {"plugins\\old.dll", "obsolete in 2"}, {"user\\keep01.pst", "history"}});
    ASSERT_EQ(Extract(), SFX_OK);
    CSfxInstallRecord first = Record();
    ASSERT_EQ(first.Files().size(), 3u);
    // The record lists files in unpack order, the reverse of the archive's: index 0 is keep01.pst
    // and index 2 is Rendo.exe, whose size of 8 is the length of "client 1".
    EXPECT_EQ(first.Files()[0].path, "user\\keep01.pst");  // the last entry is unpacked first
    EXPECT_TRUE(first.Files()[0].userData);
    EXPECT_EQ(first.Files()[2].size, 8u);
    EXPECT_EQ(first.Files()[2].digest, CSha256::Of("client 1", 8));
    EXPECT_FALSE(first.Files()[2].userData);
    EXPECT_EQ(first.Folders(), (std::vector<CString>{"", "user", "plugins"}));
    // Beside it the uninstaller: the setup's program image and its mark.
    const CString uninstaller = m_dest + "\\" + SFX_UNINSTALLER_NAME;
    EXPECT_TRUE(SfxIsUninstaller(uninstaller));
    EXPECT_EQ(ReadBinaryFile(uninstaller), std::string(4096, 'M') + SFX_UNINSTALL_MAGIC);
    // The uninstaller holds the program image and the mark but no archive directory, so the
    // archive reader finds no magic in it.
    EXPECT_EQ(CSfxArchive().ReadDirectory(uninstaller), SFX_ERR_NO_MAGIC);

    // Version 2 no longer ships old.dll: it stays named, for its removal.
    WriteVersion({{"Rendo.exe", "client 2"}, {"skins\\blue.skn", "blue"}, {"user\\keep01.pst", "history"}});
    ASSERT_EQ(Extract(), SFX_OK);
    // These bytes are kept so that the failed run below can be shown to leave the record
    // unchanged.
    const std::string second = ReadBinaryFile(CSfxInstallRecord::PathIn(m_dest + "\\"));
    CSfxInstallRecord record = Record();
    // Four files: the three of version 2 and old.dll from version 1.
    EXPECT_EQ(record.Files().size(), 4u);
    EXPECT_EQ(record.Files()[2].digest, CSha256::Of("client 2", 8));

    WriteVersion({{"Rendo.exe", "client 3"}, {"more\\x.txt", "x"}}, true);
    EXPECT_EQ(Extract(), SFX_ERR_DAMAGED);
    EXPECT_EQ(ReadBinaryFile(CSfxInstallRecord::PathIn(m_dest + "\\")), second);
}

// Installed into a folder that already held the user's own files (the
// desktop, a shared folder): removal takes only what was installed, the
// user data only when asked, and a folder only once it is empty.
TEST_F(InstallRecordEngineTest, RemovalTakesOnlyWhatTheRecordNamesAndTheUserDataOnlyWhenAsked)
{
    FsMakeFolder(m_dest);
    FsMakeFolder(m_dest + "\\skins");
    WriteBinaryFile(m_dest + "\\notes.txt", "the user's own");
    WriteBinaryFile(m_dest + "\\skins\\mine.skn", "the user's own skin");
    WriteVersion({{"Rendo.exe", "client"}, {"skins\\blue.skn", "blue"}, {"plugins\\voice.dll", "voice"},
                  {"user\\keep02.pst", "settings"}});
    ASSERT_EQ(Extract(), SFX_OK);
    WriteBinaryFile(m_dest + "\\Rendo.exe", "changed by the user since");
    FsSetReadOnly(m_dest + "\\plugins\\voice.dll");
    WriteBinaryFile(m_dest + "\\user\\keep01.pst", "chat history the client wrote");

    // false keeps user data. Three files go: Rendo.exe although the user changed it, voice.dll
    // although it is read-only, and blue.skn. Both .pst files stay.
    CSfxRemoval keep(m_dest + "\\", ProtectedNames(m_app), false);
    ASSERT_EQ(keep.Check(), SFX_OK);
    EXPECT_EQ(keep.FilesToRemove().size(), 3u);
    ASSERT_EQ(keep.Remove(nullptr, nullptr), SFX_OK);
    EXPECT_EQ(ListFilesBelow(m_dest), (std::vector<std::string>{"notes.txt", "skins\\mine.skn", "user\\keep01.pst",
                                                                "user\\keep02.pst"}));
    // plugins is removed once it is empty; skins stays because it holds the user's mine.skn.
    EXPECT_FALSE(FileExists(m_dest + "\\plugins"));
    EXPECT_EQ(CSfxRemoval(m_dest + "\\", ProtectedNames(m_app), true).Check(), SFX_ERR_DAMAGED);  // the record went last

    // Again (a new process: no folder remembered as made), and the user's
    // data goes too when asked.
    m_app.m_createdFolders.RemoveAll();
    ASSERT_EQ(Extract(), SFX_OK);
    CSfxRemoval discard(m_dest + "\\", ProtectedNames(m_app), true);
    ASSERT_EQ(discard.Check(), SFX_OK);
    ASSERT_EQ(discard.Remove(nullptr, nullptr), SFX_OK);
    // With discard, both .pst files go as well, and only the two files the user put there remain.
    EXPECT_EQ(ListFilesBelow(m_dest), (std::vector<std::string>{"notes.txt", "skins\\mine.skn"}));
}

TEST_F(InstallRecordEngineTest, ADamagedRecordRemovesNothing)
{
    WriteVersion({{"Rendo.exe", "client"}, {"readme.txt", "readme"}});
    ASSERT_EQ(Extract(), SFX_OK);
    const CString record = CSfxInstallRecord::PathIn(m_dest + "\\");
    std::string bytes = ReadBinaryFile(record);
    // A single bit flipped in the middle of the record is enough for Check to refuse it.
    bytes[bytes.size() / 2] ^= 1;
    WriteBinaryFile(record, bytes);
    const std::string before = DescribeTree(m_dest);
    CSfxRemoval removal(m_dest + "\\", ProtectedNames(m_app), true);
    EXPECT_EQ(removal.Check(), SFX_ERR_DAMAGED);
    EXPECT_EQ(removal.ProblemPath(), record);
    // Remove is never called: Check alone must leave every file and folder as it was.
    EXPECT_EQ(DescribeTree(m_dest), before);
}

}  // namespace
