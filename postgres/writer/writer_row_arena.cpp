/*
 * Keeps rows as a linked list inside one RowBuffer, each node followed directly by its cells. A
 * status of -1 marks a row as pending; next gives such a row blockStatus. Rows are added, given
 * statuses, then read after rewind, and clear or release ends the use of every node pointer handed
 * out.
 */
#include "writer_row_arena.h"

#include <cstring>

namespace pgwriter {

bool RowArena::add(const BufferWriter& writer, const char* const* cells)
{
    size_t size = writer.memRowSize(cells);
    // Node and cells share one allocation, so a failure leaves the list as it was.
    char* p = buffer.alloc(sizeof(Node) + size);
    if (!p)
        return false;
    Node node{nullptr, -1};
    std::memcpy(p, &node, sizeof node);
    writer.writeInBufferDefault(p + sizeof(Node), cells);
    // RowBuffer memory is unaligned: nodes are reached through memcpy.
    Node* added = reinterpret_cast<Node*>(p);
    if (last) {
        Node link;
        std::memcpy(&link, last, sizeof link);
        link.next = added;
        std::memcpy(last, &link, sizeof link);
    } else {
        head = added;
    }
    last = added;
    ++rows;
    return true;
}

void RowArena::setLastStatus(int status)
{
    // Needs at least one added row, as last is null before that.
    Node node;
    std::memcpy(&node, last, sizeof node);
    node.status = status;
    std::memcpy(last, &node, sizeof node);
}

void RowArena::assignStatuses(const int* statuses, int count)
{
    int k = 0;
    for (Node* p = head; p && k < count;) {
        Node node;
        std::memcpy(&node, p, sizeof node);
        // Rows with their own status use up no entry: for -1, 2, -1 and the statuses 7, 8, the
        // first row gets 7 and the third 8.
        if (node.status < 0) {
            node.status = statuses[k++];
            std::memcpy(p, &node, sizeof node);
        }
        p = node.next;
    }
}

bool RowArena::next(const BufferWriter& writer, char** cells, int* status)
{
    if (!cursor)
        return false;
    Node node;
    std::memcpy(&node, cursor, sizeof node);
    writer.readFromBuffer(reinterpret_cast<char*>(cursor) + sizeof(Node), cells);
    *status = node.status >= 0 ? node.status : blockStatus;
    cursor = node.next;
    return true;
}

void RowArena::clear()
{
    buffer.reset();
    head = last = cursor = nullptr;
    rows = 0;
    blockStatus = 0;
    spent = false;
}

void RowArena::release()
{
    buffer.deepReset(0);
    head = last = cursor = nullptr;
    rows = 0;
    spent = false;
}

void RowArena::pending(std::vector<Pending>* out) const
{
    out->clear();
    qint64 number = firstRow;
    // The number grows for settled rows too: with firstRow 100 and the second row settled, the
    // pending ones are 100 and 102.
    for (Node* p = head; p; ++number) {
        Node node;
        std::memcpy(&node, p, sizeof node);
        if (node.status < 0)
            out->push_back(Pending{reinterpret_cast<char*>(p), number});
        p = node.next;
    }
}

void RowArena::cellsOf(const BufferWriter& writer, char* node, char** cells)
{
    writer.readFromBuffer(node + sizeof(Node), cells);
}

void RowArena::setStatus(char* p, int status)
{
    Node node;
    std::memcpy(&node, p, sizeof node);
    node.status = status;
    std::memcpy(p, &node, sizeof node);
}

} // namespace pgwriter
