// The check of an FBX file before the asset importer reads it. The importer
// follows the file's scopes and its object connections by recursion: scopes
// nested deeper than any model has, or connections that lead in a circle
// (an object connected to itself among them), would run it out of stack.
// The check reads the scopes of the binary and the text form and the
// connections between objects, and refuses such files.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GuardedRead.h"

namespace {

// Deeper scopes than any model has.
constexpr int kMaxDepth = 64;

using Edges = std::multimap<int64_t, int64_t>; // from the object to what it is connected to

uint64_t little(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// ---- the binary form ------------------------------------------------------------------------

class BinaryScopes {
public:
    BinaryScopes(const unsigned char* b, size_t n, Edges& edges) : m_b(b), m_n(n), m_edges(edges) {}

    std::string run()
    {
        const uint32_t version = uint32_t(little(m_b + 23, 4));
        m_wide = version >= 7500;
        list(27, m_n, 0, false);
        return m_error;
    }

private:
    bool fail(const char* why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // The records of [at, end) until a null record or the end.
    bool list(size_t at, size_t end, int depth, bool connections)
    {
        if (depth > kMaxDepth)
            return fail("scopes nested too deep");
        const size_t head = m_wide ? 25 : 13;
        const int word = m_wide ? 8 : 4;
        while (at + head <= end) {
            const uint64_t recordEnd = little(m_b + at, word);
            const uint64_t propertyBytes = little(m_b + at + 2 * word, word);
            const size_t nameLength = m_b[at + 3 * word];
            if (recordEnd == 0)
                return true; // the null record closing the list
            if (recordEnd <= at || recordEnd > end)
                return fail("a record that ends outside its scope");
            const size_t name = at + head;
            if (name + nameLength > recordEnd || propertyBytes > recordEnd - name - nameLength)
                return fail("a record whose fields pass its end");
            const size_t properties = name + nameLength;
            const size_t children = properties + size_t(propertyBytes);
            const std::string key(reinterpret_cast<const char*>(m_b + name), nameLength);
            if (connections && key == "C")
                connection(properties, children);
            if (children < recordEnd &&
                !list(children, size_t(recordEnd), depth + 1, depth == 0 && key == "Connections"))
                return false;
            at = size_t(recordEnd);
        }
        return true;
    }

    // A connection: its kind, then the ids of the object and of what it is
    // connected to.
    void connection(size_t at, size_t end)
    {
        if (at + 5 > end || m_b[at] != 'S')
            return;
        const uint64_t kind = little(m_b + at + 1, 4);
        if (kind > end - at - 5)
            return;
        at += 5 + size_t(kind);
        int64_t ids[2];
        for (int64_t& id : ids) {
            if (at + 9 > end || m_b[at] != 'L')
                return;
            id = int64_t(little(m_b + at + 1, 8));
            at += 9;
        }
        m_edges.emplace(ids[0], ids[1]);
    }

    const unsigned char* m_b;
    size_t m_n;
    Edges& m_edges;
    bool m_wide = false;
    std::string m_error;
};

// ---- the text form --------------------------------------------------------------------------

std::string textScopes(const unsigned char* b, size_t n, Edges& edges)
{
    int depth = 0;
    bool inConnections = false;
    std::string lastKey;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = b[i];
        if (c == ';') { // a comment to the end of the line
            while (i < n && b[i] != '\n')
                ++i;
        } else if (c == '"') {
            ++i;
            while (i < n && b[i] != '"')
                ++i;
        } else if (c == '{') {
            if (++depth > kMaxDepth)
                return "scopes nested too deep";
            if (depth == 1)
                inConnections = lastKey == "Connections";
        } else if (c == '}') {
            if (--depth < 0)
                return "a scope closed that was not opened";
            if (depth == 0)
                inConnections = false;
        } else if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < n && (std::isalnum(b[j]) || b[j] == '_'))
                ++j;
            std::string key(reinterpret_cast<const char*>(b + i), j - i);
            if (j < n && b[j] == ':') {
                lastKey = key;
                if (inConnections && depth == 1 && key == "C") {
                    // C: "OO",<id>,<id>
                    size_t k = j + 1;
                    int64_t ids[2];
                    int found = 0;
                    while (k < n && b[k] != '\n' && found < 3) {
                        if (b[k] == '"') {
                            ++k;
                            while (k < n && b[k] != '"' && b[k] != '\n')
                                ++k;
                            ++found;
                        } else if (b[k] == '-' || std::isdigit(b[k])) {
                            const bool negative = b[k] == '-';
                            uint64_t v = 0;
                            if (negative)
                                ++k;
                            while (k < n && std::isdigit(b[k]))
                                v = v * 10 + uint64_t(b[k++] - '0');
                            // Ids wrap as the importer's 64-bit reading
                            // does; a circle is found all the same.
                            if (found >= 1 && found <= 2)
                                ids[found - 1] = int64_t(negative ? ~v + 1 : v);
                            ++found;
                            continue;
                        }
                        ++k;
                    }
                    if (found >= 3)
                        edges.emplace(ids[0], ids[1]);
                    i = k > i ? k - 1 : i;
                    continue;
                }
            }
            i = j - 1;
        }
    }
    return std::string();
}

// True when following the connections from some object comes back to it.
bool circular(const Edges& edges)
{
    enum State { kNew, kOpen, kDone };
    std::map<int64_t, State> state;
    for (const auto& start : edges) {
        if (state[start.first] != kNew)
            continue;
        // Depth-first, without recursion: the object and the next of its
        // connections to follow.
        std::vector<std::pair<int64_t, Edges::const_iterator>> path;
        state[start.first] = kOpen;
        path.emplace_back(start.first, edges.lower_bound(start.first));
        while (!path.empty()) {
            auto& [object, next] = path.back();
            if (next == edges.end() || next->first != object) {
                state[object] = kDone;
                path.pop_back();
                continue;
            }
            const int64_t to = (next++)->second;
            State& s = state[to];
            if (s == kOpen)
                return true;
            if (s == kNew) {
                s = kOpen;
                path.emplace_back(to, edges.lower_bound(to));
            }
        }
    }
    return false;
}

} // namespace

namespace lumevar {

std::string checkFbxBytes(const unsigned char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return "no FBX data";
    Edges edges;
    static const char kBinary[] = "Kaydara FBX Binary  ";
    std::string error;
    if (length >= 27 && std::memcmp(bytes, kBinary, sizeof kBinary - 1) == 0)
        error = BinaryScopes(bytes, length, edges).run();
    else
        error = textScopes(bytes, length, edges);
    if (error.empty() && circular(edges))
        error = "objects connected in a circle";
    return error;
}

} // namespace lumevar
