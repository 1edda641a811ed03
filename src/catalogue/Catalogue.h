#pragma once

#include "catalogue/SiteKind.h"

#include <QString>
#include <QUrl>
#include <array>
#include <optional>
#include <span>

namespace nivaro {

class SiteTable;

inline constexpr int SectionCount = 5;
inline constexpr int BoardSlotCount = 12;

// One board of the fixed catalogue: its caption, its site kind and the path
// of its view address after the kind's base address.
struct BoardEntry
{
    const char16_t* caption;
    SiteKind kind;
    const char16_t* path;

    // The base address of the kind followed by the path; for NetGuestbook the
    // path carries the configured user handle.
    QString viewAddress(const SiteTable& sites) const;
};

// One trade section: the caption of its option button, the caption of the
// board frame while it is selected, and its boards in slot order (slot i holds
// boards[i]; the slots after the last board are hidden).
struct SectionEntry
{
    const char16_t* optionCaption;
    const char16_t* frameCaption;
    std::span<const BoardEntry> boards;
};

// The five sections, in option order from top to bottom.
std::span<const SectionEntry, SectionCount> sections();

// A board by its place in the catalogue, which stays the same from run to
// run whatever the sites' addresses are.
struct BoardPlace
{
    int section = 0;
    int slot = 0;
    friend bool operator==(const BoardPlace&, const BoardPlace&) = default;
};

// The board whose view address `address` is (fragment, user name and the
// host's letter case aside); a board of `preferredSection` first, as the
// same board may stand in several sections. None for any other page.
std::optional<BoardPlace> findBoard(const SiteTable& sites, const QUrl& address, int preferredSection);

} // namespace nivaro
