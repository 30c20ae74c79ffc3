/*
 * Runs command lines through the splitter and compares the argument lists, covering blanks, both
 * kinds of quotes, backslashes and input that ends too early.
 */
#include "host/command_line.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SplitsIntoArguments)
{
    struct Case {
        QString line;
        QStringList arguments;
    };
    const Case cases[] = {
        {"a 'b c' \"d \\\"e\\\"\" f\\ g", {"a", "b c", "d \"e\"", "f g"}},
        {"", {}},
        {"   \t\n ", {}},
        {"one", {"one"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"\"\" ''", {"", ""}},
        {"x \"\" y", {"x", "", "y"}},
        {"pre\"quoted part\"post", {"prequoted partpost"}},
        {"'a'\"b\"c", {"abc"}},
        {"'single \\ keeps \"backslash\"'", {"single \\ keeps \"backslash\""}},
        {"\"double 'keeps' single\"", {"double 'keeps' single"}},
        {"it\\'s", {"it's"}},
        {"\\\\server\\\\share", {"\\server\\share"}},
        {"--header \"X-Extra: 1\" -k", {"--header", "X-Extra: 1", "-k"}},
        {"--data-binary @file.tsv --max-time 30", {"--data-binary", "@file.tsv", "--max-time", "30"}},
        {"\"unclosed quote here", {"unclosed quote here"}},
        {"'unclosed", {"unclosed"}},
        {"trailing\\", {"trailing\\"}},
        {"\"a\\\\b\"", {"a\\b"}},
        {"\\\"", {"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(commandLineToSL(c.line), c.arguments);
    }
}

} // namespace
