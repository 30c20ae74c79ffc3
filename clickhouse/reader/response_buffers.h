// The reader's two response buffers, filled by the request's thread and
// parsed line by line on the compute thread.
//
// One block holds headroom A, buffer A, headroom B, buffer B. A line that
// continues in the other buffer is copied into that buffer's headroom, so
// every line is one run of bytes. Two semaphores order all access: the
// producer releases bufferFilled for each buffer it hands over (full, or the
// last one at the end of the request) and acquires bufferFree before it
// refills one; the consumer acquires bufferFilled before it reads a buffer
// and releases bufferFree when it has left one. The producer never writes the
// buffer being parsed.
// Functions returning bool return true when they worked.
#pragma once

#include <QSemaphore>
#include <atomic>
#include <cstddef>

class ResponseBuffers {
public:
    ResponseBuffers() = default;
    ~ResponseBuffers();
    ResponseBuffers(const ResponseBuffers&) = delete;
    ResponseBuffers& operator=(const ResponseBuffers&) = delete;

    // Buffers of halfSize bytes each; false when the memory cannot be had.
    bool allocate(size_t halfSize);
    void release();
    // Before a run: not stopped.
    void clearStop() { stop.store(false); }
    // Before a request: no buffer handed over, the producer may fill one
    // buffer ahead of the consumer. A stop asked for before is kept.
    void start();

    // Producer side. put copies the bytes in, waiting for a free buffer when
    // both are full; false when the run is being stopped.
    bool put(const char* data, size_t count);
    // The request ended: hands over the buffer being filled as the last one.
    void finish();

    // Either side: stop, and never let the producer or the consumer block
    // again.
    void requestStop();
    bool stopping() const { return stop.load(std::memory_order_acquire); }
    const std::atomic<bool>& stopFlag() const { return stop; }

    // Consumer side.
    // Unterminated: the last line of the response, without its line feed
    // (valid data, or what was left of a transfer that broke off).
    enum Next { Line, Unterminated, End, Stopped, TooLong };
    // Waits for the first buffer (full, or the whole response).
    void waitFirst();
    // The first line, which must fit in buffer A. A response that ends
    // without a line feed gives its whole text as the line (Unterminated).
    Next headerLine(const char** begin, const char** end);
    // Whether nothing follows the lines read so far.
    bool atEnd() const;
    // The next line without its line feed; valid until the next call. A last
    // line without line feed is Unterminated.
    Next nextLine(const char** begin, const char** end);

private:
    char* bufferStart(int b) const { return b == 0 ? aStart : bStart; }
    char* bufferEnd(int b) const { return bufferStart(b) + half; }
    // End of the data of a buffer the consumer holds.
    const char* dataEnd(int b) const;
    bool isLast(int b) const { return lastBuffer.load(std::memory_order_acquire) == b; }

    char* block = nullptr;
    size_t half = 0;
    char* aStart = nullptr;
    char* bStart = nullptr;

    std::atomic<bool> stop{false};
    // Which buffer the request ended in (-1: still running) and where.
    std::atomic<int> lastBuffer{-1};
    char* lastEnd = nullptr;
    QSemaphore bufferFree;
    QSemaphore bufferFilled;

    // Producer.
    int writeBuffer = 0;
    char* writePos = nullptr;
    char* writeEnd = nullptr;

    // Consumer.
    int readBuffer = 0;
    const char* readPos = nullptr;
    const char* readEnd = nullptr;
};
