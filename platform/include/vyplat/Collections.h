/*
 * Two containers with int sizes and indexes: an array template that forwards to a std::vector, and
 * a doubly linked list of untyped pointers. The array's growing calls fill gaps with default
 * values, so an index past the end can extend it. The list hands out positions that are its node
 * addresses in disguise; callers walk, insert and remove through them. Both the pointer removals
 * go through one unlinking routine, which keeps head, tail and count in step.
 */
#pragma once
// Growable array and pointer list value types used in a few framework
// interfaces. Indexes are checked only where the callers rely on it.
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray {
public:
    CArray() = default;
    int GetSize() const { return static_cast<int>(m_v.size()); }
    int GetCount() const { return GetSize(); }
    // Gives -1 for an empty array, so a loop up to and including this bound does not run.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_v.empty(); }
    // A negative size empties the array, added elements are value-initialized, and the growth hint
    // is ignored because the vector manages its own capacity.
    void SetSize(int n, int /*growBy*/ = -1) { m_v.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    int Add(ARG_TYPE v)
    {
        m_v.push_back(v);
        return GetSize() - 1;
    }
    const TYPE& GetAt(int i) const { return m_v[static_cast<size_t>(i)]; }
    TYPE& GetAt(int i) { return m_v[static_cast<size_t>(i)]; }
    void SetAt(int i, ARG_TYPE v) { m_v[static_cast<size_t>(i)] = v; }
    // Writing past the end grows the array first: with 2 elements, index 5 gives size 6, and
    // elements 2 to 4 hold default values.
    void SetAtGrow(int i, ARG_TYPE v)
    {
        if (i >= GetSize())
            SetSize(i + 1);
        m_v[static_cast<size_t>(i)] = v;
    }
    TYPE& ElementAt(int i) { return m_v[static_cast<size_t>(i)]; }
    const TYPE& operator[](int i) const { return m_v[static_cast<size_t>(i)]; }
    TYPE& operator[](int i) { return m_v[static_cast<size_t>(i)]; }
    void InsertAt(int i, ARG_TYPE v, int count = 1)
    {
        if (count <= 0)
            return;
        // Past the end the gap is padded before the copies go in: size 2, index 5 and count 2 pad
        // to 5 and end at size 7.
        if (i >= GetSize()) {
            SetSize(i);
            m_v.insert(m_v.end(), static_cast<size_t>(count), v);
            return;
        }
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(int i, int count = 1)
    {
        if (i < 0 || count <= 0 || i >= GetSize())
            return;
        // The range is cut at the end: with 5 elements, index 3 and count 10 remove only elements
        // 3 and 4.
        int end = i + count > GetSize() ? GetSize() : i + count;
        m_v.erase(m_v.begin() + i, m_v.begin() + end);
    }
    void RemoveAll() { m_v.clear(); }
    int Append(const CArray& o)
    {
        // The old size is the index at which the first appended element lands.
        int first = GetSize();
        m_v.insert(m_v.end(), o.m_v.begin(), o.m_v.end());
        return first;
    }
    void Copy(const CArray& o)
    {
        if (this != &o)
            m_v = o.m_v;
    }
    // The pointer holds only until the vector reallocates, so fetch it again after the array
    // grows.
    TYPE* GetData() { return m_v.empty() ? nullptr : m_v.data(); }
    const TYPE* GetData() const { return m_v.empty() ? nullptr : m_v.data(); }

private:
    std::vector<TYPE> m_v;
};

// Opaque iteration position of CPtrList.
struct __POSITION;
using POSITION = __POSITION*;

// The list owns its nodes but not what the stored pointers refer to; removal never frees the data.
// Copying is disabled because two lists sharing nodes would delete them twice.
class CPtrList {
public:
    CPtrList() = default;
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;
    ~CPtrList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    POSITION AddHead(void* p)
    {
        Node* n = new Node{p, nullptr, m_head};
        if (m_head)
            m_head->prev = n;
        else
            m_tail = n;
        m_head = n;
        ++m_count;
        return pos(n);
    }
    POSITION AddTail(void* p)
    {
        Node* n = new Node{p, m_tail, nullptr};
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
        ++m_count;
        return pos(n);
    }
    // Inserts p after pos (at the tail when pos is null).
    POSITION InsertAfter(POSITION at, void* p)
    {
        Node* a = node(at);
        // Sending the tail case to AddTail guarantees that a->next is non-null below.
        if (!a || a == m_tail)
            return AddTail(p);
        Node* n = new Node{p, a, a->next};
        a->next->prev = n;
        a->next = n;
        ++m_count;
        return pos(n);
    }
    void* GetHead() const { return m_head ? m_head->data : nullptr; }
    void* GetTail() const { return m_tail ? m_tail->data : nullptr; }
    void* RemoveHead()
    {
        if (!m_head)
            return nullptr;
        Node* n = m_head;
        // The data is read first because RemoveAt deletes the node.
        void* d = n->data;
        RemoveAt(pos(n));
        return d;
    }
    void* RemoveTail()
    {
        if (!m_tail)
            return nullptr;
        Node* n = m_tail;
        void* d = n->data;
        RemoveAt(pos(n));
        return d;
    }
    POSITION GetHeadPosition() const { return pos(m_head); }
    POSITION GetTailPosition() const { return pos(m_tail); }
    // Returns the element at pos and moves pos to the next one (null at the end).
    void*& GetNext(POSITION& p) const
    {
        Node* n = node(p);
        // The position advances before the return, so a caller that kept the old one may remove
        // that node and continue. The position passed in must not be null.
        p = pos(n->next);
        return n->data;
    }
    void*& GetPrev(POSITION& p) const
    {
        Node* n = node(p);
        p = pos(n->prev);
        return n->data;
    }
    void*& GetAt(POSITION p) const { return node(p)->data; }
    void RemoveAt(POSITION p)
    {
        Node* n = node(p);
        if (!n)
            return;
        // A missing neighbour means the node is at that end, so the head or tail moves instead;
        // removing a sole node sets both to null.
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        delete n;
        --m_count;
    }
    POSITION Find(void* value, POSITION startAfter = nullptr) const
    {
        // The search starts behind the given node, so passing the last match finds the next
        // duplicate.
        Node* n = startAfter ? node(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->data == value)
                return pos(n);
        return nullptr;
    }
    void RemoveAll()
    {
        Node* n = m_head;
        while (n) {
            // The link is saved before its node is deleted.
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

private:
    struct Node {
        void* data;
        Node* prev;
        Node* next;
    };
    // A null node converts to a null position, which is how walks and searches signal the end.
    static POSITION pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* node(POSITION p) { return reinterpret_cast<Node*>(p); }
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
