// Reading records when the file's reads fail part way: the error, with the
// system's reason and the record reached, ends the reading; the records
// before it were delivered whole.
#include "platform/cobol/copybook.h"
#include "platform/cobol/record_file.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

using namespace cobolaccess;

constexpr size_t kMiB = 1 << 20;
size_t bytesGiven = 0;

// read(2) until a MiB of the file was given, then EIO.
ssize_t failingAfterOneMiB(int fd, void* buffer, size_t size)
{
    if (bytesGiven >= kMiB) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = ::read(fd, buffer, std::min(size, kMiB - bytesGiven));
    if (got > 0)
        bytesGiven += size_t(got);
    return got;
}

TEST(RecordFileReads, AReadErrorAfterOneMiBEndsTheReadingWithTheRecordReached)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string data = folder.filePath("data.dat").toStdString();
    {
        // 200,000 records of 10 bytes: 2 MB, twice what the reads give.
        FILE* f = std::fopen(data.c_str(), "wb");
        ASSERT_TRUE(f);
        for (int i = 0; i < 200000; ++i)
            std::fprintf(f, "Item %05d", i % 100000);
        std::fclose(f);
    }
    FddOptions options;
    options.dataPath = data;
    Layout layout;
    std::string error;
    ASSERT_TRUE(parseCopybook("       01  REC.\n           05  T  PIC X(10).\n", options, &layout, &error)) << error;
    RecordFile file;
    file.setReadFunction(&failingAfterOneMiB);
    bytesGiven = 0;
    ASSERT_TRUE(file.open(data, options, layout, &error)) << error;
    uint64_t records = 0;
    HRESULT hr;
    while ((hr = file.next(&error)) == S_OK)
        ++records;
    // 1 MiB holds 104,857 whole records; the 104,858th is cut by the error.
    EXPECT_EQ(records, 104857u);
    EXPECT_EQ(hr, COBOL_E_DATAFILE);
    EXPECT_EQ(error, "cannot read the data file " + data + " at record 104858: Input/output error");
    EXPECT_NE(file.next(&error), S_OK);
}

} // namespace
