// The setup's record: what it quotes cannot forge a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "app/SfxLog.h"
#include "support/ArchiveFixtures.h"
#include "support/TempDir.h"

namespace {

TEST(SfxLogFile, ControlCharactersInAValueAreEscapedAndAFailedOpenSaysWhy)
{
    TempDir dir;
    const CString path = dir.Path() + "\\setup.log";
    {
        CSfxLog log;
        ASSERT_TRUE(log.Open(path));
        // A folder given with a line break and a forged result after it.
        log.Write("install mode 0; folder C:\\a\r\n   0.100 result: success\x1B[2J");
    }
    const std::string text = ReadBinaryFile(path);
    EXPECT_EQ(text.find("\r\n"), text.size() - 2) << text;
    EXPECT_NE(text.find("C:\\a\\x0D\\x0A   0.100 result: success\\x1B[2J"), std::string::npos) << text;

    CSfxLog missing;
    CString why;
    EXPECT_FALSE(missing.Open(dir.Path() + "\\no such folder\\setup.log", &why));
    EXPECT_FALSE(why.IsEmpty());
}

}  // namespace
