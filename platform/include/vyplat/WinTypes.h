/*
 * Win32-style type names for code that keeps those interfaces. The plain structs hold the data;
 * CPoint, CSize and CRect derive from them without adding fields, so a class object passes where
 * its struct is expected and the converting constructors bring a struct back. A rectangle is kept
 * as four edges, with width and height worked out on demand. Edges may be in reverse order until
 * NormalizeRect is called.
 */
#pragma once
// Plain value types the framework's interfaces are written in: fixed-width
// integer aliases, module handles and the integer point/size/rectangle types.
#include <cstdint>

using BOOL = int32_t;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using HMODULE = void*;
using HINSTANCE = void*;
using FARPROC = void (*)();

struct tagPOINT {
    int32_t x;
    int32_t y;
};
using POINT = tagPOINT;

struct tagSIZE {
    int32_t cx;
    int32_t cy;
};
using SIZE = tagSIZE;

struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
using RECT = tagRECT;

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int32_t ix, int32_t iy) : tagPOINT{ix, iy} {}
    CPoint(const POINT& p) : tagPOINT(p) {}
    void Offset(int32_t dx, int32_t dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
};

class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int32_t w, int32_t h) : tagSIZE{w, h} {}
    CSize(const SIZE& s) : tagSIZE(s) {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize& o) const { return !(*this == o); }
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int32_t l, int32_t t, int32_t r, int32_t b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) : tagRECT(r) {}
    // The far edges are derived from the size: corner (10, 20) with size 30 by 40 gives right 40
    // and bottom 60.
    CRect(const CPoint& topLeft, const CSize& size)
        : tagRECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy}
    {
    }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Reversed edges count as empty too, since their width or height is negative.
    bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: the right and bottom edges are outside.
    bool PtInRect(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void SetRect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Each side moves by the full amount, so the width grows by twice dx: edges 10 and 20 with dx
    // 3 become 7 and 23, width 16.
    void InflateRect(int32_t dx, int32_t dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    // Taking off more than half the width reverses the edges: width 4 with dx 3 leaves width -2,
    // which IsRectEmpty reports as empty.
    void DeflateRect(int32_t dx, int32_t dy) { InflateRect(-dx, -dy); }
    // Swaps each axis on its own. PtInRect needs this order: with left above right no point can
    // pass its test.
    void NormalizeRect()
    {
        if (left > right) {
            int32_t t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            int32_t t = top;
            top = bottom;
            bottom = t;
        }
    }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};
