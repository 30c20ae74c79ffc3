// A batch buffer of the writer. Where the system allows, its bytes live in
// an anonymous memory file, statement header first, so that the curl
// program reads the request body straight from it as its standard input:
// nothing is copied or piped. Elsewhere it is plain memory fed through a
// pipe. Memory is taken as the lines need it, up to the buffer's capacity.
// Functions returning bool return true when they worked.
#pragma once

#include <QByteArray>

#include <cstddef>

class WriterBatchBuffer {
public:
    WriterBatchBuffer() = default;
    ~WriterBatchBuffer() { release(); }
    WriterBatchBuffer(const WriterBatchBuffer&) = delete;
    WriterBatchBuffer& operator=(const WriterBatchBuffer&) = delete;

    // Room for up to capacity bytes of lines after the head, of which a
    // first part is taken now; false when out of memory.
    bool allocate(const QByteArray& head, size_t capacity);
    void release();

    char* lines() const { return start; }
    // Bytes of lines that may be written now.
    size_t room() const { return usable; }
    size_t capacity() const { return limit; }
    // Takes more of the capacity (about twice as much); false when it is all
    // taken already or memory cannot be had.
    bool grow();

    // The memory file, -1 for plain memory.
    int file() const { return fd; }
    // Memory file: makes it hold the head and the first used bytes of lines,
    // to be read from its start.
    bool seal(size_t used);
    // Memory file: gives back the room taken before the send (the bytes
    // past the sealed length must not be written before).
    bool reopen();

private:
    bool reserve(size_t lineBytes);

    int fd = -1;
    char* map = nullptr; // memory file: head, then lines
    size_t mapSize = 0;
    char* start = nullptr;
    size_t headSize = 0;
    size_t limit = 0;  // capacity for lines
    size_t usable = 0; // taken so far
};
