// Narrows a test program to the tests of one source file: the file each
// test was defined in is known to gtest, and the filter becomes their names.
#include "support/file_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char fileOption[] = "--test_file=";

// gtest's filter patterns: '*' any text, '?' one character.
bool matchesPattern(const char* pattern, const char* end, const char* name)
{
    if (pattern == end)
        return *name == '\0';
    if (*pattern == '*')
        return matchesPattern(pattern + 1, end, name) || (*name && matchesPattern(pattern, end, name + 1));
    return *name && (*pattern == '?' || *pattern == *name) && matchesPattern(pattern + 1, end, name + 1);
}

bool matchesAny(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t stop = patterns.find(':', start);
        if (stop == std::string::npos)
            stop = patterns.size();
        if (stop > start && matchesPattern(patterns.data() + start, patterns.data() + stop, name.c_str()))
            return true;
        start = stop + 1;
    }
    return false;
}

// The filter given on the command line: positive patterns, then after '-'
// the negative ones.
bool passesFilter(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    if (!positive.empty() && !matchesAny(positive, name))
        return false;
    return dash == std::string::npos || !matchesAny(filter.substr(dash + 1), name);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool selectTestFile(int* argc, char** argv)
{
    std::string file;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], fileOption, sizeof fileOption - 1) == 0)
            file = argv[i] + sizeof fileOption - 1;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    if (file.empty())
        return true;

    const std::string tail = "tests/" + file;
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string names;
    bool any = false;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!endsWith(info.file(), tail))
                continue;
            any = true;
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            if (!passesFilter(filter, name))
                continue;
            names += names.empty() ? name : ":" + name;
        }
    }
    if (!any) {
        std::fprintf(stderr, "no test of %s in this program\n", file.c_str());
        return false;
    }
    // Nothing of the file passes the filter: run nothing, as gtest would.
    GTEST_FLAG_SET(filter, names.empty() ? std::string("-*") : names);
    return true;
}
