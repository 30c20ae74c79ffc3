// dravik-run when memory runs short: a value larger than the output buffer
// goes out in pieces, and memory that cannot be had fails the run with a
// message (exit 1), never an abort.
#include "dravik_run_process.h"

#include <QFile>

using namespace dravikrun;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimited = false; // the sanitizer reserves terabytes
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimited = false;
#else
constexpr bool kAddressSpaceLimited = true;
#endif
#else
constexpr bool kAddressSpaceLimited = true;
#endif

} // namespace

// One 50 MB value through a document without actions: the input's cells take
// 100 MB and the old output buffer wanted 150 MB more. Each limit stops a
// different allocation; each run either writes the value whole or fails
// with a message.
TEST(DravikRunMemory, ShortMemoryFailsTheRunWithAMessageOrWritesTheValueWhole)
{
    if (!kAddressSpaceLimited)
        GTEST_SKIP() << "an address-space limit cannot hold a sanitizer build";
    Workspace w;
    const QByteArray csv = "v\n" + QByteArray(50 * 1000 * 1000, 'a') + "\n";
    w.write("big.csv", csv);
    w.write("doc.xml", emptyDocument());
    const struct {
        const char* name;
        long kib;
    } limits[] = {
        {"no room for the input's cells", 200000},
        {"room for the input, not for the output buffer", 250000},
        {"room for the input and half the output buffer", 300000},
        {"room for everything", 600000},
    };
    bool wroteWhole = false;
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.name);
        QFile::remove(w.path("out.csv"));
        w.addressSpaceKib = limit.kib;
        const Result r = w.run({"-i", "big.csv", "-o", "out.csv", "doc.xml"});
        EXPECT_FALSE(r.crashed);
        EXPECT_NE(r.exitCode, 134) << r.errText().right(300).toStdString();
        if (r.exitCode == 0) {
            EXPECT_TRUE(w.read("out.csv") == csv) << "the value was not written whole";
            wroteWhole = true;
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(hasLine(r.errText(), "ERROR: ", "not enough memory")) << r.errText().right(300).toStdString();
        }
    }
    EXPECT_TRUE(wroteWhole) << "no limit let the value through";
}
