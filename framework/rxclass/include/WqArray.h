#pragma once
// WqArray: the framework's dynamic array.
//
// Header-only template over an element type T and a reallocation policy R.
// Every library compiles the members it uses; arrays are passed between
// libraries by reference, so the field layout and the growth rule below are
// shared by all of them:
//
//   storage (T*), physical length, logical length, grow length (all int32).
//
// Growth: an insertion into a full array grows it by max(grow length, g),
// where g is the logical length while it holds less than 64 KiB, and past
// that the larger of 65536 / sizeof(T) and half the logical length: small
// arrays double, large ones grow by half, so filling an array by appends
// copies each element a bounded number of times and a large array wastes at
// most a third of its storage.  Raising the logical length beyond the
// physical length grows by the same rule computed on the physical length.
// Appending a whole array grows to exactly the sum of both lengths.
//
// Storage is allocated as an array of default-constructed elements with the
// global array new and released with the global array delete, so blocks may be
// freed by any library of the process.  An allocation failure leaves the array
// empty (both lengths 0) and usable; nothing is thrown.

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// Moves elements as raw bytes.  For plain values and pointers, and for
// classes whose bytes may be relocated as they are.
template <class T> struct WqArrayMemCopyReallocator {
    static void reallocateArray(T* dst, const T* src, int count)
    {
        if (count > 0 && dst && src)
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src),
                        static_cast<size_t>(count) * sizeof(T));
    }
};

// Assigns elements one by one.
template <class T> struct WqArrayObjectCopyReallocator {
    static void reallocateArray(T* dst, const T* src, int count)
    {
        for (int i = 0; i < count; ++i)
            dst[i] = src[i];
    }
};

template <class T, class R = WqArrayMemCopyReallocator<T>> class WqArray {
public:
    explicit WqArray(int physicalLength = 0, int growLength = 8)
        : mpArray(nullptr),
          mPhysicalLen(0),
          mLogicalLen(0),
          mGrowLen(growLength < 1 ? 1 : growLength)
    {
        if (physicalLength > 0) {
            mpArray = allocate(physicalLength);
            if (mpArray)
                mPhysicalLen = physicalLength;
        }
    }

    WqArray(const WqArray& other)
        : mpArray(nullptr),
          mPhysicalLen(other.mPhysicalLen),
          mLogicalLen(other.mLogicalLen),
          mGrowLen(other.mGrowLen)
    {
        if (mPhysicalLen > 0) {
            mpArray = allocate(mPhysicalLen);
            if (!mpArray) {
                mPhysicalLen = 0;
                mLogicalLen = 0;
                return;
            }
            R::reallocateArray(mpArray, other.mpArray, mLogicalLen);
        }
    }

    WqArray& operator=(const WqArray& other)
    {
        if (this == &other)
            return *this;
        if (mPhysicalLen < other.mLogicalLen) {
            release(mpArray);
            mpArray = nullptr;
            mPhysicalLen = 0;
            mLogicalLen = 0;
            T* fresh = allocate(other.mLogicalLen);
            if (!fresh)
                return *this;
            mpArray = fresh;
            mPhysicalLen = other.mLogicalLen;
        }
        mLogicalLen = other.mLogicalLen;
        R::reallocateArray(mpArray, other.mpArray, mLogicalLen);
        return *this;
    }

    ~WqArray() { release(mpArray); }

    // --- lengths -----------------------------------------------------------
    int logicalLength() const { return mLogicalLen; }
    int length() const { return mLogicalLen; }
    int physicalLength() const { return mPhysicalLen; }
    int growLength() const { return mGrowLen; }
    WqArray& setGrowLength(int n)
    {
        mGrowLen = n < 1 ? 1 : n;
        return *this;
    }
    bool isEmpty() const { return mLogicalLen == 0; }

    // --- element access (no range check) ------------------------------------
    T& operator[](int i) { return mpArray[i]; }
    const T& operator[](int i) const { return mpArray[i]; }
    T& at(int i) { return mpArray[i]; }
    const T& at(int i) const { return mpArray[i]; }
    T& first() { return mpArray[0]; }
    const T& first() const { return mpArray[0]; }
    T& last() { return mpArray[mLogicalLen - 1]; }
    const T& last() const { return mpArray[mLogicalLen - 1]; }
    T* asArrayPtr() { return mpArray; }
    const T* asArrayPtr() const { return mpArray; }

    // --- searching -----------------------------------------------------------
    // Index of the first element equal to value at or after start, or -1.
    int find(const T& value, int start = 0) const
    {
        for (int i = start < 0 ? 0 : start; i < mLogicalLen; ++i)
            if (mpArray[i] == value)
                return i;
        return -1;
    }
    bool contains(const T& value) const { return find(value) >= 0; }

    // --- changing ------------------------------------------------------------
    int append(const T& value)
    {
        insertAt(mLogicalLen, value);
        return mLogicalLen - 1;
    }

    WqArray& append(const WqArray& other)
    {
        const int otherLen = other.mLogicalLen;
        if (otherLen == 0)
            return *this;
        const int64_t sum = static_cast<int64_t>(mLogicalLen) + otherLen;
        if (sum > kMaxLength)
            return *this;
        if (mPhysicalLen < sum) {
            // Appending an array to itself: keep a copy of the source first.
            if (&other == this) {
                WqArray copy(*this);
                if (copy.mLogicalLen != otherLen)
                    return *this;
                return append(copy);
            }
            setPhysicalLength(static_cast<int>(sum));
            if (mPhysicalLen < sum)
                return *this;
        }
        R::reallocateArray(mpArray + mLogicalLen, other.mpArray, otherLen);
        mLogicalLen = static_cast<int>(sum);
        return *this;
    }

    WqArray& insertAt(int index, const T& value)
    {
        const T local(value);
        if (mLogicalLen >= mPhysicalLen) {
            const int64_t grow = growAmount(mLogicalLen);
            setPhysicalLength(clampLength(static_cast<int64_t>(mLogicalLen) + grow));
            if (mLogicalLen >= mPhysicalLen)
                return *this; // allocation failed: the array is empty now
        }
        if (index != mLogicalLen) {
            for (int k = mLogicalLen; k > index; --k)
                mpArray[k] = mpArray[k - 1];
        }
        mpArray[index] = local;
        ++mLogicalLen;
        return *this;
    }

    // Removes element i; the later elements move down one place.
    WqArray& removeAt(int index)
    {
        if (index < 0 || index >= mLogicalLen)
            return *this;
        for (int k = index; k + 1 < mLogicalLen; ++k)
            mpArray[k] = mpArray[k + 1];
        --mLogicalLen;
        return *this;
    }

    // Removes the first element equal to value; true when one was found.
    bool remove(const T& value, int start = 0)
    {
        const int i = find(value, start);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    WqArray& removeLast()
    {
        if (mLogicalLen > 0)
            --mLogicalLen;
        return *this;
    }

    WqArray& setAt(int index, const T& value)
    {
        mpArray[index] = value;
        return *this;
    }

    WqArray& setLogicalLength(int n)
    {
        if (n > mPhysicalLen) {
            const int64_t grown = static_cast<int64_t>(mPhysicalLen) + growAmount(mPhysicalLen);
            setPhysicalLength(clampLength(n > grown ? n : grown));
            if (n > mPhysicalLen)
                return *this; // allocation failed: the array is empty now
        }
        mLogicalLen = n < 0 ? 0 : n;
        return *this;
    }

    WqArray& removeAll() { return setLogicalLength(0); }

    // For an array of owned pointers: deletes every non-null element up to
    // the logical length (a framework object through its virtual
    // destructor), emptying its slot before it goes, then empties the
    // array. The storage stays.
    WqArray& deleteElements()
    {
        static_assert(std::is_pointer<T>::value, "deleteElements frees owned pointers");
        for (int i = 0; i < mLogicalLen; ++i) {
            T owned = mpArray[i];
            mpArray[i] = nullptr;
            delete owned;
        }
        mLogicalLen = 0;
        return *this;
    }

    // Exchanges the contents of the two arrays (storage, both lengths and
    // the grow length) without copying or allocating.
    void swap(WqArray& other) noexcept
    {
        T* const array = mpArray;
        const int physical = mPhysicalLen, logical = mLogicalLen, grow = mGrowLen;
        mpArray = other.mpArray;
        mPhysicalLen = other.mPhysicalLen;
        mLogicalLen = other.mLogicalLen;
        mGrowLen = other.mGrowLen;
        other.mpArray = array;
        other.mPhysicalLen = physical;
        other.mLogicalLen = logical;
        other.mGrowLen = grow;
    }

    WqArray& setPhysicalLength(int n)
    {
        if (n < 0)
            n = 0;
        if (n == mPhysicalLen)
            return *this;
        T* old = mpArray;
        if (n == 0) {
            mpArray = nullptr;
            mPhysicalLen = 0;
        } else {
            T* fresh = allocate(n);
            if (fresh) {
                const int keep = mLogicalLen < n ? mLogicalLen : n;
                R::reallocateArray(fresh, old, keep);
                mPhysicalLen = n;
            } else {
                mPhysicalLen = 0;
            }
            mpArray = fresh;
        }
        release(old);
        if (mPhysicalLen < mLogicalLen)
            mLogicalLen = mPhysicalLen;
        return *this;
    }

    // The growth amount for a current length: max(grow length, g).
    int64_t growAmount(int length) const
    {
        const int64_t bytes = static_cast<int64_t>(length) * static_cast<int64_t>(sizeof(T));
        int64_t g = length;
        if (bytes >= 65536) {
            const int64_t step = static_cast<int64_t>(65536 / sizeof(T));
            g = length / 2 > step ? length / 2 : step;
        }
        return g > mGrowLen ? g : mGrowLen;
    }

private:
    static constexpr int64_t kMaxLength = 0x7fffffff;

    static int clampLength(int64_t n)
    {
        return n > kMaxLength ? static_cast<int>(kMaxLength) : static_cast<int>(n);
    }

    static T* allocate(int n)
    {
        if (n <= 0)
            return nullptr;
        if (static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T))
            return nullptr;
        try {
            return ::new (std::nothrow) T[static_cast<size_t>(n)];
        } catch (...) {
            return nullptr; // an element constructor threw
        }
    }

    static void release(T* p) { ::delete[] p; }

    T* mpArray;
    int mPhysicalLen;
    int mLogicalLen;
    int mGrowLen;
};
