/*
 * Keeps the chosen section and board slot, and fills the slots from the catalogue's entry for that
 * section. Choices go through the two setters, which emit changed(); the boards follow a new
 * section once ShowBoards() runs. The selected caption and address are read from the slots, so
 * they are as old as its last run.
 */
#include "catalogue/BoardSelection.h"

namespace nivaro {

BoardSelection::BoardSelection(SiteTable sites, QObject* parent)
    : QObject(parent)
    , m_sites(std::move(sites))
{
    // As the options panel is designed: "Лес" and the first slot chosen; the
    // slots are filled by the first ShowBoards of the window's start-up.
    m_sectionSelected[0] = true;
    m_slots[0].selected = true;
}

std::int16_t BoardSelection::SelectedSection() const
{
    for (int i = 0; i < SectionCount; ++i) {
        if (m_sectionSelected[i])
            return static_cast<std::int16_t>(i);
    }
    // Reached after the chosen section is deselected; 0 keeps the result a valid index for
    // ShowBoards().
    return 0;
}

void BoardSelection::ShowBoards()
{
    // 1. The section to show.
    const SectionEntry& section = sections()[SelectedSection()];
    // 2. The frame caption.
    m_frameCaption = QString::fromUtf16(section.frameCaption);
    // 3.-5. Captions, view addresses and visibility of every slot; the
    // selected state is not touched.
    for (int i = 0; i < BoardSlotCount; ++i) {
        BoardSlot& s = m_slots[i];
        // With 5 boards, slots 0 to 4 are filled and 5 to 11 emptied and hidden; if slot 7 was
        // selected, the selected address is now empty.
        const bool used = i < static_cast<int>(section.boards.size());
        s.caption = used ? QString::fromUtf16(section.boards[i].caption) : QString();
        s.viewAddress = used ? section.boards[i].viewAddress(m_sites) : QString();
        s.visible = used;
    }
    Q_EMIT changed();
}

QString BoardSelection::SelectedBoardCaption() const
{
    for (const BoardSlot& s : m_slots) {
        if (s.selected)
            return s.caption;
    }
    return {};
}

QString BoardSelection::SelectedBoardURL() const
{
    for (const BoardSlot& s : m_slots) {
        if (s.selected)
            return s.viewAddress;
    }
    return {};
}

void BoardSelection::clickSection(int index)
{
    // Listeners hear changed() twice: first with the new section and the old boards, then with
    // both matching.
    setSectionSelected(index, true);
    ShowBoards();
}

void BoardSelection::clickBoard(int slot)
{
    setBoardSelected(slot, true);
}

void BoardSelection::setSectionSelected(int index, bool selected)
{
    if (index < 0 || index >= SectionCount)
        return;
    // Deselecting skips the clearing, so it can leave the group with none chosen.
    if (selected)
        m_sectionSelected.fill(false);
    m_sectionSelected[index] = selected;
    Q_EMIT changed();
}

void BoardSelection::setBoardSelected(int slot, bool selected)
{
    if (slot < 0 || slot >= BoardSlotCount)
        return;
    if (selected) {
        for (BoardSlot& s : m_slots)
            s.selected = false;
    }
    m_slots[slot].selected = selected;
    Q_EMIT changed();
}

bool BoardSelection::isSectionSelected(int index) const
{
    // The range tests come first, so a bad index gives false without touching the array.
    return index >= 0 && index < SectionCount && m_sectionSelected[index];
}

QString BoardSelection::sectionCaption(int index) const
{
    if (index < 0 || index >= SectionCount)
        return {};
    return QString::fromUtf16(sections()[index].optionCaption);
}

} // namespace nivaro
