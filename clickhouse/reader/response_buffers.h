// The reader's two response buffers, filled by the request's thread and
// parsed line by line on the compute thread while the transfer goes on.
//
// One block holds headroom A, buffer A, headroom B, buffer B. The response
// is one stream of bytes: its chunk k (half bytes) goes into buffer k % 2.
// The producer publishes what it has written as it comes (each piece the
// transfer hands over, at most kPiece bytes at a time, and at a buffer's
// end), so that the parser follows the transfer closely instead of a buffer
// behind. A line that
// continues in the other buffer is copied into that buffer's headroom, so
// every line is one run of bytes. Two semaphores order all access: the
// producer releases bufferFilled for each piece it publishes and acquires
// bufferFree before it starts the next buffer; the consumer reads only
// published bytes, acquires bufferFilled when it waits for more, and
// releases bufferFree when it has left a buffer. The producer never writes
// bytes the consumer may still read.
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
    // Before a request: nothing published, the producer may fill one
    // buffer ahead of the consumer. A stop asked for before is kept.
    void start();

    // Producer side. put copies the bytes in, waiting for a free buffer when
    // both are full; false when the run is being stopped.
    bool put(const char* data, size_t count);
    // The request ended: publishes what is left as the end of the response.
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
    // Waits for the first piece (or the whole response).
    void waitFirst();
    // The first line. An empty response gives an empty Unterminated line.
    Next headerLine(const char** begin, const char** end);
    // Whether nothing follows the lines read so far (waits until that is
    // known); false when stopped.
    bool atEnd();
    // The next line without its line feed; valid until the next call. A last
    // line without line feed is Unterminated; a line longer than a buffer
    // is TooLong.
    Next nextLine(const char** begin, const char** end);

private:
    // Bytes published at most this far apart.
    static constexpr size_t kPiece = 256 << 10;

    char* bufferStart(size_t chunk) const { return chunk % 2 == 0 ? aStart : bStart; }
    void publish();
    // Consumer: readEnd after what is published now; whether the response
    // ended (all of it is published).
    bool refresh();
    // Consumer: waits until more than readEnd is published in the current
    // chunk, the chunk is complete, or the response ended; false when
    // stopped.
    bool waitMore();
    // Consumer: the current chunk is read to its end; moves to the next,
    // taking the part [from, chunk end) along into its headroom.
    const char* nextChunk(const char* from);
    bool chunkComplete() const { return size_t(readEnd - bufferStart(readChunk)) == half; }

    char* block = nullptr;
    size_t half = 0;
    char* aStart = nullptr;
    char* bStart = nullptr;

    std::atomic<bool> stop{false};
    // Bytes of the response published so far, and whether that is all.
    std::atomic<size_t> published{0};
    std::atomic<bool> done{false};
    QSemaphore bufferFree;
    QSemaphore bufferFilled;

    // Producer.
    size_t writeChunk = 0;
    char* writePos = nullptr;
    char* writeEnd = nullptr;
    size_t written = 0;    // bytes of the response written
    size_t lastPiece = 0;  // written when last published

    // Consumer.
    size_t readChunk = 0;
    const char* readPos = nullptr;
    const char* readEnd = nullptr;
};
