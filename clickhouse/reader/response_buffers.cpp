#include "response_buffers.h"

#include <cstdlib>
#include <cstring>

ResponseBuffers::~ResponseBuffers()
{
    release();
}

bool ResponseBuffers::allocate(size_t halfSize)
{
    release();
    block = static_cast<char*>(std::malloc(4 * halfSize));
    if (!block)
        return false;
    half = halfSize;
    aStart = block + half;
    bStart = aStart + 2 * half;
    return true;
}

void ResponseBuffers::release()
{
    std::free(block);
    block = aStart = bStart = nullptr;
    half = 0;
}

void ResponseBuffers::start()
{
    lastBuffer.store(-1);
    lastEnd = nullptr;
    bufferFree.tryAcquire(bufferFree.available());
    bufferFilled.tryAcquire(bufferFilled.available());
    bufferFree.release(1);
    writeBuffer = 0;
    writePos = aStart;
    writeEnd = aStart + half;
    readBuffer = 0;
    readPos = readEnd = aStart;
}

bool ResponseBuffers::put(const char* data, size_t count)
{
    if (stopping())
        return false;
    size_t room = writeEnd - writePos;
    while (count > room) {
        std::memcpy(writePos, data, room);
        data += room;
        count -= room;
        writePos = writeEnd;
        bufferFilled.release();
        if (stopping())
            return false;
        bufferFree.acquire();
        if (stopping())
            return false;
        writeBuffer = 1 - writeBuffer;
        writePos = bufferStart(writeBuffer);
        writeEnd = writePos + half;
        room = half;
    }
    std::memcpy(writePos, data, count);
    writePos += count;
    return true;
}

void ResponseBuffers::finish()
{
    lastEnd = writePos;
    lastBuffer.store(writeBuffer, std::memory_order_release);
    bufferFilled.release();
}

void ResponseBuffers::requestStop()
{
    stop.store(true, std::memory_order_release);
    bufferFree.release(1000);
    // A consumer waiting for a buffer sees the stop at once; after a stop no
    // buffer is read again.
    bufferFilled.release(1000);
}

const char* ResponseBuffers::dataEnd(int b) const
{
    return isLast(b) ? lastEnd : bufferEnd(b);
}

void ResponseBuffers::waitFirst()
{
    bufferFilled.acquire();
    readBuffer = 0;
    readPos = aStart;
    readEnd = dataEnd(0);
}

ResponseBuffers::Next ResponseBuffers::headerLine(const char** begin, const char** end)
{
    const void* lf = std::memchr(readPos, '\n', readEnd - readPos);
    *begin = readPos;
    if (lf) {
        *end = static_cast<const char*>(lf);
        readPos = *end + 1;
        return Line;
    }
    if (!isLast(0))
        return TooLong;
    *end = readEnd;
    readPos = readEnd;
    return Unterminated;
}

bool ResponseBuffers::atEnd() const
{
    return readPos == readEnd && isLast(readBuffer);
}

ResponseBuffers::Next ResponseBuffers::nextLine(const char** begin, const char** end)
{
    if (stopping())
        return Stopped;
    if (readPos == readEnd && isLast(readBuffer))
        return End;
    const void* lf = std::memchr(readPos, '\n', readEnd - readPos);
    if (lf) {
        *begin = readPos;
        *end = static_cast<const char*>(lf);
        readPos = *end + 1;
        return Line;
    }
    if (isLast(readBuffer)) {
        *begin = readPos;
        *end = readEnd;
        readPos = readEnd;
        return Unterminated;
    }
    // The line goes on in the other buffer: put its start into that
    // buffer's headroom, then wait for the buffer.
    const size_t part = readEnd - readPos;
    const int next = 1 - readBuffer;
    char* start = bufferStart(next);
    std::memcpy(start - part, readPos, part);
    bufferFilled.acquire();
    if (stopping())
        return Stopped;
    bufferFree.release();
    readBuffer = next;
    readEnd = dataEnd(next);
    *begin = start - part;
    lf = std::memchr(start, '\n', readEnd - start);
    if (lf) {
        *end = static_cast<const char*>(lf);
        readPos = *end + 1;
        return Line;
    }
    if (!isLast(next))
        return TooLong;
    readPos = readEnd;
    if (*begin == readEnd)
        return End;
    *end = readEnd;
    return Unterminated;
}
