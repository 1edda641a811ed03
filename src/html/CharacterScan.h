#pragma once

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nivaro::html {

// The first of `units` at or after `from`, or `end`. Markup is mostly long
// runs of other characters: eight code units at a time are compared with all
// the wanted ones (SSE2, which every x86-64 processor has), and only the
// block holding a hit, and the tail, one by one.
template <typename... Units> const char16_t* findFirstOf(const char16_t* from, const char16_t* end, Units... units)
{
    static_assert(sizeof...(Units) > 0);
#if defined(__SSE2__)
    const __m128i wanted[] = { _mm_set1_epi16(short(units))... };
    for (; end - from >= 8; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i hits = _mm_setzero_si128();
        for (const __m128i& unit : wanted)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, unit));
        if (const int mask = _mm_movemask_epi8(hits))
            return from + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; from != end; ++from)
        if (((*from == char16_t(units)) || ...))
            return from;
    return end;
}

} // namespace nivaro::html
