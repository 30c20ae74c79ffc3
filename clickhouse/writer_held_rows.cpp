/*
 * Keeps the rows as a linked list of nodes in one RowBuffer: add appends at last, and next walks
 * cursor through the list once. A negative status is resolved only when the row is read, so
 * batchStatus can be set after the rows were added. Once spent is set, the following add clears
 * the old rows before it copies.
 */
#include "writer_held_rows.h"

#include <cstddef>
#include <cstring>

// RowBuffer memory is unaligned: nodes are read and written through memcpy.

bool HeldRows::add(const BufferWriter& writer, const char* const* cells, int status)
{
    if (spent)
        clear();
    const size_t size = writer.memRowSize(cells);
    char* p = buffer.alloc(sizeof(Node) + size);
    if (!p)
        return false;
    const Node node{nullptr, status};
    std::memcpy(p, &node, sizeof node);
    writer.writeInBufferDefault(p + sizeof(Node), cells);
    Node* added = reinterpret_cast<Node*>(p);
    if (last) {
        // Only the link of the node before changes.
        std::memcpy(reinterpret_cast<char*>(last) + offsetof(Node, next), &added, sizeof added);
    } else {
        head = added;
        cursor = added;
    }
    last = added;
    ++rows;
    used += sizeof(Node) + size;
    return true;
}

void HeldRows::setPendingStatus(int status)
{
    for (Node* p = head; p;) {
        Node node;
        std::memcpy(&node, p, sizeof node);
        // Statuses of 0 and more stay: given 2, nodes with -1, 0 and 5 end as 2, 0 and 5.
        if (node.status < 0) {
            node.status = status;
            std::memcpy(p, &node, sizeof node);
        }
        p = node.next;
    }
}

bool HeldRows::next(const BufferWriter& writer, char** cells, int* status)
{
    if (!cursor)
        return false;
    Node node;
    std::memcpy(&node, cursor, sizeof node);
    writer.readFromBuffer(reinterpret_cast<char*>(cursor) + sizeof(Node), cells);
    *status = node.status >= 0 ? node.status : batchStatus;
    cursor = node.next;
    return true;
}

void HeldRows::clear()
{
    buffer.reset();
    head = last = cursor = nullptr;
    rows = 0;
    used = 0;
    batchStatus = 0;
    spent = false;
}

void HeldRows::release()
{
    clear();
    buffer.deepReset(0);
}
