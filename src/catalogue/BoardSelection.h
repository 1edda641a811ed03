#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/SiteTable.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

namespace nivaro {

// One of the twelve board option buttons: what it shows and whether it is chosen.
struct BoardSlot
{
    QString caption;
    QString viewAddress;
    bool visible = false;
    bool selected = false;
};

// The state of the catalogue's option buttons, which the options panel's
// widgets mirror: the five section options, the board frame's caption and the
// twelve board slots. Section options and board slots each behave as a group
// of option buttons: choosing one clears the others of its group.
class BoardSelection : public QObject
{
    Q_OBJECT
public:
    explicit BoardSelection(SiteTable sites, QObject* parent = nullptr);

    const SiteTable& sites() const { return m_sites; }

    // Index of the first selected section option, 0 when none is selected.
    std::int16_t SelectedSection() const;
    // Refills the board frame for the selected section. Which slot is selected
    // is left as it is, even when that slot becomes hidden.
    void ShowBoards();
    // Caption / view address of the first selected slot, scanning all twelve
    // whether visible or not; empty when none is selected.
    QString SelectedBoardCaption() const;
    QString SelectedBoardURL() const;

    // A click on a section option: selects it and shows its boards.
    void clickSection(int index);
    // A click on a board slot: only selects it.
    void clickBoard(int slot);

    // Direct state changes, as a program setting an option's value would make them.
    void setSectionSelected(int index, bool selected);
    void setBoardSelected(int slot, bool selected);

    bool isSectionSelected(int index) const;
    QString sectionCaption(int index) const;
    QString frameCaption() const { return m_frameCaption; }
    const BoardSlot& slot(int index) const { return m_slots.at(index); }
    static constexpr int slotCount() { return BoardSlotCount; }

Q_SIGNALS:
    // Emitted after any change of captions, addresses, visibility or selection.
    void changed();

private:
    SiteTable m_sites;
    std::array<bool, SectionCount> m_sectionSelected {};
    QString m_frameCaption;
    std::array<BoardSlot, BoardSlotCount> m_slots;
};

} // namespace nivaro
