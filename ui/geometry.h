// Points and rectangles in character cells. A rectangle runs from its
// top-left corner a to its bottom-right corner b, which lies outside it.
#pragma once

#include <algorithm>

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Rect {
    Point a;
    Point b;

    Rect() = default;
    Rect(int left, int top, int right, int bottom) : a{left, top}, b{right, bottom} {}
    Rect(Point topLeft, Point bottomRight) : a(topLeft), b(bottomRight) {}

    int Width() const { return b.x - a.x; }
    int Height() const { return b.y - a.y; }
    Point Size() const { return {Width(), Height()}; }
    bool Empty() const { return a.x >= b.x || a.y >= b.y; }
    bool Contains(Point p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }

    Rect Moved(int dx, int dy) const { return {a.x + dx, a.y + dy, b.x + dx, b.y + dy}; }
    // Larger by dx columns and dy rows on every side (smaller when negative).
    Rect Grown(int dx, int dy) const { return {a.x - dx, a.y - dy, b.x + dx, b.y + dy}; }
    Rect Intersected(const Rect& r) const {
        return {std::max(a.x, r.a.x), std::max(a.y, r.a.y), std::min(b.x, r.b.x),
                std::min(b.y, r.b.y)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui
