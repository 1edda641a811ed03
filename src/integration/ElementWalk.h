#pragma once

// Element walks of the rewriting rules: a visit by index over a live element
// list, testing tag names for exact equality, and the rules' 16-bit counters.

#include "html/Document.h"

#include <cstdint>
#include <limits>

namespace nivaro {

enum class WalkStep { Continue, Stop };

// Visits the elements of `list` by index from 0 to count - 1, the count read
// when the walk starts. The list is live: elements that a visit removes leave
// it at once, the walk goes on with those that follow, and it ends when the
// index passes the end of the list as it then stands.
template <typename Visit> void walkElements(html::ElementList& list, Visit&& visit)
{
    const int count = list.length();
    for (int index = 0; index < count; ++index) {
        html::Element* element = list.item(index);
        if (!element)
            return;
        if (visit(*element) == WalkStep::Stop)
            return;
    }
}

// A count kept in a 16-bit signed integer. Adding one past 32767 is an
// overflow: that step fails and the count keeps its value.
class Counter16
{
public:
    std::int16_t value() const { return m_value; }
    // Returns false, and keeps the value, on overflow.
    bool increment()
    {
        if (m_value == std::numeric_limits<std::int16_t>::max())
            return false;
        ++m_value;
        return true;
    }

private:
    std::int16_t m_value = 0;
};

inline bool hasTag(const html::Element& element, QStringView upperCaseName)
{
    return element.tagName() == upperCaseName;
}

} // namespace nivaro
