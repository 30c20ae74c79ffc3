// Result rows on their way from the thread that reads them from the server to
// the thread that decodes them: each row's values are copied out of libpq's
// piece into a batch of plain bytes and the piece is cleared at once, so
// libpq's memory is reused while it is hot and only the copied bytes cross to
// the other thread. A few batches go round, so memory stays bounded.
#pragma once

#include "postgres/libpq_api.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class RowBatches {
public:
    // Per row and column: a 32-bit length (-1 for NULL), then the bytes and a
    // NUL, or for a long value a pointer to them.
    struct Batch {
        std::vector<char> bytes;
        std::vector<std::unique_ptr<char[]>> longValues;
        size_t used = 0;
        int rows = 0;
        // Copies row of piece (columns values); -1, or the column whose value
        // found no memory.
        int append(const PGresult* piece, int row, int columns);
        // The same for a row given as its values (null for NULL) and lengths.
        int append(const char* const* values, const int* lengths, int columns);
        bool full() const { return used >= kBytes || rows >= kRows; }

    private:
        template <typename Row>
        int appendRow(const Row& source, int columns);
    };
    // Walks the values of a batch's rows in order.
    class Values {
    public:
        explicit Values(const Batch& b) : at(b.bytes.data()) {}
        // The next value: its bytes (null for NULL) and length.
        const char* next(int* length)
        {
            int32_t n;
            std::memcpy(&n, at, 4);
            at += 4;
            *length = n;
            if (n < 0)
                return nullptr;
            const char* value = at;
            if (n > kInline) {
                std::memcpy(&value, at, sizeof value);
                at += sizeof value;
                return value;
            }
            at += size_t(n) + 1;
            return value;
        }

    private:
        const char* at;
    };

    // Values longer than this are kept apart.
    static constexpr int32_t kInline = 16 * 1024;

    RowBatches();
    RowBatches(const RowBatches&) = delete;
    RowBatches& operator=(const RowBatches&) = delete;

    // Reader: an empty batch to fill, waiting for one to come back; null once
    // abandoned.
    Batch* fill();
    // Reader: hands a filled batch over.
    void send(Batch* batch);
    // Reader: no more batches.
    void finish();
    // Either side: the decoder stops taking and the reader's fill() fails.
    void abandon();
    // Decoder: the next batch, or null at the end.
    Batch* take();
    // Decoder: the batch is decoded and free again.
    void giveBack(Batch* batch);

private:
    static constexpr size_t kBytes = 256 * 1024;
    static constexpr int kRows = 2048;
    static constexpr int kBatches = 4;

    std::mutex mutex;
    std::condition_variable changed;
    Batch batches[kBatches];
    std::vector<Batch*> free;
    std::deque<Batch*> sent;
    bool ended = false;
    bool dropped = false;
};
