#pragma once
// A random-access iterator whose entry i is f(i), computed when read: a
// container made from a pair of them gets its full size at once and each
// entry written once, with no value written first and then overwritten.
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vyplat {

template <class F> class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::decay_t<std::invoke_result_t<const F&, size_t>>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;

    // `f` must outlive the iterator.
    IndexIterator(const F& f, size_t i) : m_f(&f), m_i(i) {}

    value_type operator*() const { return (*m_f)(m_i); }
    IndexIterator& operator++()
    {
        ++m_i;
        return *this;
    }
    IndexIterator operator++(int)
    {
        IndexIterator before = *this;
        ++m_i;
        return before;
    }
    difference_type operator-(const IndexIterator& other) const
    {
        return difference_type(m_i) - difference_type(other.m_i);
    }
    bool operator==(const IndexIterator& other) const { return m_i == other.m_i; }
    bool operator!=(const IndexIterator& other) const { return m_i != other.m_i; }

private:
    const F* m_f;
    size_t m_i;
};

} // namespace vyplat
