// A power cut at any moment of an installation, or of the recovery after
// one, leaves the earlier installation or the new one, never a mix: every
// state the disk may hold (CrashModel.h) is built, recovered as the next run
// recovers it, and checked.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CrashModel.h"
#include "unit/archive/EngineFixture.h"
#include "archive/SfxArchiveWriter.h"
#include "install/SfxUndo.h"
#include "framework/FileSystem.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // installed name, content

// An earlier version and a newer one: a changed client and readme, a skin
// that stays the same, a new file in a new folder, and a user-data file
// that keep mode leaves alone.
const Files kVersion1 = {{"Rendo.exe", "client, version 1 of the messenger"},
                         {"readme.txt", "readme of version 1: what is new"},
                         {"skins\\blue.skn", "the blue skin, the same in both"},
                         {"user\\keep02.pst", "settings as shipped with version 1"}};
const Files kVersion2 = {{"Rendo.exe", "client, version 2 of the messenger"},
                         {"readme.txt", "readme of version 2: voice calls"},
                         {"skins\\blue.skn", "the blue skin, the same in both"},
                         {"plugins\\voice\\voice.dll", "the voice plugin, new in 2"},
                         {"user\\keep02.pst", "settings as shipped with version 2"}};

struct Verdict {
    size_t enumerated = 0;
    size_t distinct = 0;
    size_t bad = 0;
    std::string firstBad;

    void Count(const std::string& how, const std::string& fault)
    {
        ++distinct;
        if (fault.empty())
            return;
        if (bad++ < 3)
            firstBad += "\n--- " + how + ": " + fault;
    }
};

class CrashStateTest : public EngineTest {
protected:
    // The states live in memory where the host has it: what a power cut
    // keeps is the model's to say, not the disk's, and a real flush for
    // every state would only make the test slow.
    CrashStateTest() : m_ram(FsIsFolder("\\dev\\shm") ? "/dev/shm" : nullptr)
    {
        m_root = m_ram.Path() + "\\disk";
        m_dest = m_root + "\\dest";
        m_archive.SetKeepInstallRecord(true);  // the record of the installation is part of the run
        FsMakeFolder(m_root);
    }

    void WritePayload(const Files& files)
    {
        std::vector<SfxPackedEntry> entries;
        for (const auto& [name, content] : files)
            entries.push_back({name + ".zup", PackBytes(content)});
        WriteBinaryFile(m_archivePath, SfxBuildImage(std::string(4096, 'M'), entries));
    }

    void Plant(const Files& files)
    {
        FsMakeFolder(m_dest);
        for (const auto& [name, content] : files) {
            for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
                FsMakeFolder(m_dest + "\\" + name.substr(0, at).c_str());
            WriteBinaryFile(m_dest + "\\" + name.c_str(), content);
        }
    }

    int Install(bool keep)
    {
        // The states are built behind the engine's back: its folder cache
        // must not remember folders from the state before.
        m_app.m_createdFolders.RemoveAll();
        m_run.m_bKeepDataMode = keep;
        return m_lastResult = Extract();
    }

    std::string Tree() { return ReadImage(m_root).Describe("dest"); }

    // What the next run does first, checked: one of the two trees, the
    // same after a second recovery, and a reinstallation that succeeds.
    std::string RecoverAndCheck(bool keep)
    {
        CString notPutBack;
        if (!CSfxUndo::Recover(m_dest + "\\", &notPutBack))
            return "recovery could not put back " + notPutBack.str();
        const std::string recovered = Tree();
        if (recovered != m_oldTree && recovered != m_newTree)
            return "neither the earlier nor the new installation:\n" + recovered;
        CSfxUndo::Recover(m_dest + "\\", &notPutBack);
        if (Tree() != recovered)
            return "a second recovery changed the folder:\n" + Tree();
        if (Install(keep) != SFX_OK || Tree() != m_newTree)
            return "the reinstallation afterwards failed: " + std::string(SfxResultText(m_lastResult)) + ": " + m_archive.GetLastErrorText().str() + "\n" + Tree();
        return std::string();
    }

    // Installs the newer version over what the folder holds, recording
    // every change, then checks every state a power cut may leave.
    Verdict EveryCrashState(const char* workload, bool keep)
    {
        WritePayload(kVersion2);
        const DiskImage before = ReadImage(m_root);
        std::vector<FsEvent> events;
        {
            CChangeRecorder recorder(m_root);
            EXPECT_EQ(Install(keep), SFX_OK) << m_archive.GetLastErrorText().str();
            events = recorder.Events();
        }
        m_oldTree = before.Describe("dest");
        m_newTree = Tree();
        m_states = EnumerateCrashStates(before, events);
        Verdict verdict;
        verdict.enumerated = m_states.enumerated;
        for (const CrashState& state : m_states.distinct) {
            WriteImage(m_root, state.image);
            verdict.Count(state.how, RecoverAndCheck(keep));
        }
        Report(workload, verdict);
        return verdict;
    }

    // Power cuts during the recovery of states that hold a journal: the
    // next recovery ends as the uninterrupted one would have.
    Verdict EveryCrashDuringRecovery(const char* workload, bool keep, size_t samples)
    {
        std::vector<const CrashState*> withJournal;
        for (const CrashState& state : m_states.distinct)
            if (state.image.names.count("dest\\" + std::string(CSfxUndo::JournalPath("").str())))
                withJournal.push_back(&state);
        Verdict verdict;
        for (size_t n = 0; n < samples && !withJournal.empty(); ++n) {
            const CrashState& start = *withJournal[n * withJournal.size() / samples];
            WriteImage(m_root, start.image);
            std::vector<FsEvent> events;
            CString notPutBack;
            {
                CChangeRecorder recorder(m_root);
                CSfxUndo::Recover(m_dest + "\\", &notPutBack);
                events = recorder.Events();
            }
            const std::string uninterrupted = Tree();
            const CrashStates states = EnumerateCrashStates(start.image, events);
            verdict.enumerated += states.enumerated;
            for (const CrashState& state : states.distinct) {
                WriteImage(m_root, state.image);
                std::string fault;
                if (!CSfxUndo::Recover(m_dest + "\\", &notPutBack) || Tree() != uninterrupted)
                    fault = "recovery run again ends otherwise:\n" + Tree() + "instead of\n" + uninterrupted;
                verdict.Count(start.how + ", recovery cut " + state.how, fault);
            }
        }
        (void)keep;
        Report(workload, verdict);
        return verdict;
    }

    static void Report(const char* workload, const Verdict& verdict)
    {
        std::printf("%s: %zu crash states (%zu distinct), %zu neither earlier nor new\n", workload, verdict.enumerated,
                    verdict.distinct, verdict.bad);
    }

    int m_lastResult = SFX_OK;
    TempDir m_ram;
    CString m_root;
    std::string m_oldTree, m_newTree;
    CrashStates m_states;
};

TEST_F(CrashStateTest, AReinstallKeepingUserDataAndItsRecoveryAreAllOrNothing)
{
    Plant(kVersion1);
    Plant({{"user\\keep01.pst", "my chat history"}, {"user\\keep02.pst", "my settings"}, {"notes.txt", "mine"}});
    const Verdict run = EveryCrashState("reinstall 1 to 2, keep mode", true);
    EXPECT_EQ(run.bad, 0u) << run.firstBad;
    const Verdict recovery = EveryCrashDuringRecovery("recovery of that reinstall", true, 8);
    EXPECT_EQ(recovery.bad, 0u) << recovery.firstBad;
}

TEST_F(CrashStateTest, AReinstallDiscardingUserDataIsAllOrNothing)
{
    Plant(kVersion1);
    Plant({{"user\\keep02.pst", "my settings"}});
    const Verdict run = EveryCrashState("reinstall 1 to 2, discard mode", false);
    EXPECT_EQ(run.bad, 0u) << run.firstBad;
}

TEST_F(CrashStateTest, TheSamePayloadOverItselfIsAllOrNothing)
{
    Plant(kVersion2);
    const Verdict run = EveryCrashState("reinstall 2 over 2", false);
    EXPECT_EQ(run.bad, 0u) << run.firstBad;
}

TEST_F(CrashStateTest, AFreshInstallationIsAllOrNothing)
{
    const Verdict run = EveryCrashState("fresh installation", false);
    EXPECT_EQ(run.bad, 0u) << run.firstBad;
    const Verdict recovery = EveryCrashDuringRecovery("recovery of a fresh installation", false, 4);
    EXPECT_EQ(recovery.bad, 0u) << recovery.firstBad;
}

}  // namespace
