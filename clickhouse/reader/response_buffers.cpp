#include "response_buffers.h"

#include <algorithm>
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
    published.store(0);
    done.store(false);
    bufferFree.tryAcquire(bufferFree.available());
    bufferFilled.tryAcquire(bufferFilled.available());
    bufferFree.release(1);
    writeChunk = 0;
    writePos = aStart;
    writeEnd = aStart + half;
    written = lastPiece = 0;
    readChunk = 0;
    readPos = readEnd = aStart;
}

void ResponseBuffers::publish()
{
    published.store(written, std::memory_order_release);
    lastPiece = written;
    bufferFilled.release();
}

bool ResponseBuffers::put(const char* data, size_t count)
{
    if (stopping())
        return false;
    while (count > 0) {
        if (writePos == writeEnd) {
            // The next chunk goes into the buffer the consumer read before:
            // wait until it has left it.
            bufferFree.acquire();
            if (stopping())
                return false;
            ++writeChunk;
            writePos = bufferStart(writeChunk);
            writeEnd = writePos + half;
        }
        const size_t n = std::min(count, size_t(writeEnd - writePos));
        std::memcpy(writePos, data, n);
        writePos += n;
        written += n;
        data += n;
        count -= n;
        if (writePos == writeEnd || written - lastPiece >= kPiece)
            publish();
    }
    // What arrived is parsed now, even when the server then pauses.
    if (written != lastPiece)
        publish();
    return true;
}

void ResponseBuffers::finish()
{
    published.store(written, std::memory_order_release);
    done.store(true, std::memory_order_release);
    bufferFilled.release();
}

void ResponseBuffers::requestStop()
{
    stop.store(true, std::memory_order_release);
    bufferFree.release(1000);
    // A consumer waiting for a piece sees the stop at once; after a stop no
    // buffer is read again.
    bufferFilled.release(1000);
}

bool ResponseBuffers::refresh()
{
    // done first: once it is seen, what is published is all there is.
    const bool ended = done.load(std::memory_order_acquire);
    const size_t total = published.load(std::memory_order_acquire);
    const size_t base = readChunk * half;
    readEnd = bufferStart(readChunk) + (total > base ? std::min(half, total - base) : 0);
    return ended;
}

bool ResponseBuffers::waitMore()
{
    const char* before = readEnd;
    for (;;) {
        const bool ended = refresh();
        if (readEnd != before || chunkComplete() || ended)
            return true;
        bufferFilled.acquire();
        if (stopping())
            return false;
    }
}

void ResponseBuffers::waitFirst()
{
    waitMore();
}

const char* ResponseBuffers::nextChunk(const char* from)
{
    const size_t part = size_t(readEnd - from);
    ++readChunk;
    char* start = bufferStart(readChunk);
    std::memcpy(start - part, from, part);
    // The producer may refill the buffer just left.
    bufferFree.release();
    readPos = start;
    refresh();
    return start - part;
}

ResponseBuffers::Next ResponseBuffers::headerLine(const char** begin, const char** end)
{
    const Next next = nextLine(begin, end);
    if (next != End)
        return next;
    *begin = *end = readPos;
    return Unterminated;
}

bool ResponseBuffers::atEnd()
{
    const size_t consumed = readChunk * half + size_t(readPos - bufferStart(readChunk));
    for (;;) {
        const bool ended = done.load(std::memory_order_acquire);
        if (published.load(std::memory_order_acquire) > consumed)
            return false;
        if (ended)
            return true;
        bufferFilled.acquire();
        if (stopping())
            return false;
    }
}

ResponseBuffers::Next ResponseBuffers::nextLine(const char** begin, const char** end)
{
    if (stopping())
        return Stopped;
    const char* lineStart = readPos;
    const char* from = readPos;
    bool crossed = false;
    for (;;) {
        if (from != readEnd) {
            const void* lf = std::memchr(from, '\n', size_t(readEnd - from));
            if (lf) {
                *begin = lineStart;
                *end = static_cast<const char*>(lf);
                readPos = *end + 1;
                return Line;
            }
            from = readEnd;
        }
        if (chunkComplete()) {
            // The line goes on in the other buffer; it may cross once only.
            if (crossed)
                return TooLong;
            crossed = true;
            lineStart = nextChunk(lineStart);
            from = readPos;
            if (stopping())
                return Stopped;
            continue;
        }
        const char* before = readEnd;
        const bool ended = refresh();
        if (readEnd != before)
            continue;
        if (ended) {
            readPos = readEnd;
            if (lineStart == readEnd)
                return End;
            *begin = lineStart;
            *end = readEnd;
            return Unterminated;
        }
        bufferFilled.acquire();
        if (stopping())
            return Stopped;
    }
}
