// A batch buffer of the writer. Where the system allows, its bytes live in
// an anonymous memory file, statement header first, so that the curl
// program reads the request body straight from it as its standard input:
// nothing is copied or piped. Elsewhere it is plain memory fed through a
// pipe.
#pragma once

#include <QByteArray>

#include <cstddef>

class WriterBatchBuffer {
public:
    WriterBatchBuffer() = default;
    ~WriterBatchBuffer() { release(); }
    WriterBatchBuffer(const WriterBatchBuffer&) = delete;
    WriterBatchBuffer& operator=(const WriterBatchBuffer&) = delete;

    // Room for size bytes of lines after the head; false when out of memory.
    bool allocate(const QByteArray& head, size_t size);
    void release();

    char* lines() const { return start; }
    // The memory file, -1 for plain memory.
    int file() const { return fd; }
    // Memory file: makes it hold the head and the first used bytes of lines,
    // to be read from its start.
    bool seal(size_t used);
    // Memory file: gives back the whole room after a send (the bytes past
    // the sealed length must not be written before).
    bool reopen();

private:
    int fd = -1;
    char* map = nullptr; // memory file: head, then lines
    size_t mapSize = 0;
    char* start = nullptr;
    size_t headSize = 0;
};
