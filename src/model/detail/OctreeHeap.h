#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/Tintel.h"

// The leaf heap's three operations, written once for the octree nodes and for the flat nodes of the fast palette
// path. Their tie behaviour decides which of two equally small colours is merged first, so both paths must share
// exactly this code. ranksAfter(a, b) is true when a ranks after b.
namespace model::detail {

/// Bottom-up build: every inner index from the last one down to 0 is sifted down through a hole (the child that does
/// not rank after its sibling moves up, the right one on a tie), then its value moves back up from where the hole
/// stopped.
template <typename T, typename RanksAfter>
void buildHeap(std::vector<T>& h, RanksAfter ranksAfter) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(h.size());
    for (std::ptrdiff_t p = (n - 2) / 2; p >= 0 && n >= 2; --p) {
        T v = h[static_cast<size_t>(p)];
        std::ptrdiff_t hole = p;
        while (2 * hole + 2 < n) {
            std::ptrdiff_t child = 2 * hole + 2;
            if (ranksAfter(h[static_cast<size_t>(child)], h[static_cast<size_t>(child - 1)])) {
                --child;
            }
            h[static_cast<size_t>(hole)] = h[static_cast<size_t>(child)];
            hole = child;
        }
        if (2 * hole + 1 == n - 1) {
            h[static_cast<size_t>(hole)] = h[static_cast<size_t>(n - 1)];
            hole = n - 1;
        }
        while (hole > p && ranksAfter(h[static_cast<size_t>((hole - 1) / 2)], v)) {
            h[static_cast<size_t>(hole)] = h[static_cast<size_t>((hole - 1) / 2)];
            hole = (hole - 1) / 2;
        }
        h[static_cast<size_t>(hole)] = v;
    }
}

/// Swaps the front to the end and sifts the new front down over the remaining elements. At each step the element
/// goes to the child it ranks after; when it ranks after both, to the right one only if the left ranks after the right.
/// Written as "take the child that does not rank after its sibling (the left on a tie), move there if the element
/// ranks after it", which makes the same moves with one comparison that decides the branch per level.
template <typename T, typename RanksAfter>
void popHeap(std::vector<T>& h, RanksAfter ranksAfter) {
    if (h.empty()) {
        return;
    }
    const size_t n = h.size() - 1;
    const T v = h[n];
    h[n] = h[0];
    size_t i = 0;
    for (;;) {
        const size_t l = 2 * i + 1;
        if (l >= n) {
            break;
        }
        size_t c = l;
        if (l + 1 < n && ranksAfter(h[l], h[l + 1])) {
            c = l + 1;
        }
        if (!ranksAfter(v, h[c])) {
            break;
        }
        h[i] = h[c];
        i = c;
    }
    h[i] = v;
}

/// Moves the last element up while it does not rank after its parent (an equal element passes its parent).
template <typename T, typename RanksAfter>
void pushHeap(std::vector<T>& h, RanksAfter ranksAfter) {
    size_t i = h.empty() ? 0 : h.size() - 1;
    while (i > 0) {
        const size_t p = (i - 1) / 2;
        if (ranksAfter(h[i], h[p])) {
            return;
        }
        std::swap(h[i], h[p]);
        i = p;
    }
}

/// One palette node as the small-colour stage sees it.
struct PaletteEntry {
    Tintel color;
    int64_t pixelCount = 0;
};

/// Nodes of at most this many pixels look for a replacement; only larger ones can be one.
inline constexpr int64_t kSmallNodePixels = 5;

/// For every small entry (in array order) the index of the nearest candidate that replaces it, or -1: a candidate is
/// an entry of more than kSmallNodePixels pixels, the first of equal truncated distance wins, and the replacement
/// holds for a single pixel at any distance, otherwise below a truncated distance of 800.
std::vector<int> findReplacements(const std::vector<PaletteEntry>& entries);

/// The debug line that reports how many small colours were replaced (nothing when there were none).
void logReplacements(size_t count);

}  // namespace model::detail
