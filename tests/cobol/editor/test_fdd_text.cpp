// The organization line of the FDD files the dialog writes, by what the
// program says of its file.
#include "cobol/editor/fdd_text.h"

#include <gtest/gtest.h>

TEST(FddText, OrganizationByTheRecordsOfTheFile)
{
    struct Case {
        const char* guards;
        bool lineSequential;
        bool variable;
        const char* line;
    };
    const Case cases[] = {
        {"records of one length", false, false, "\norganization = fixed\n"},
        {"lines", true, false, "\norganization = line-sequential\n"},
        {"records of varying length behind descriptor words", false, true, "\norganization = variable\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        FddSettings s;
        s.dataPath = "d.dat";
        s.copybookPath = "r.cpy";
        s.lineSequential = c.lineSequential;
        s.variable = c.variable;
        EXPECT_TRUE(fddText(s).contains(c.line)) << fddText(s).constData();
    }
}
