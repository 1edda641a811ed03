/*
 * These tests drive a board selection through section and board clicks and read back its slots,
 * captions and addresses. The selected section and the selected slot number are separate state: a
 * section click refills the slots but leaves the slot number alone, and the readers combine the
 * two. Most expectations are literal captions and counts from the default site table. The address
 * tests go further, running catalogue addresses back through the recogniser and building one for a
 * changed user handle.
 */
#include "catalogue/BoardSelection.h"

#include <gtest/gtest.h>
#include <set>

using namespace nivaro;

namespace {

struct CatalogueTest : ::testing::Test
{
    // The literal captions and addresses expected below depend on this default table. A test that
    // needs another table builds its own selection.
    BoardSelection selection { SiteTable::defaults() };

    // Fills the slots before the test body, so a test can read them without clicking first.
    void SetUp() override { selection.ShowBoards(); }

    // Counts visible slots wherever they stand. A gap between them would not show in this number,
    // so the section test also checks the order.
    int visibleSlots() const
    {
        int n = 0;
        for (int i = 0; i < BoardSlotCount; ++i)
            n += selection.slot(i).visible ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(CatalogueTest, StartsOnWoodWithFirstBoardSelected)
{
    EXPECT_EQ(selection.SelectedSection(), 0);
    EXPECT_EQ(selection.frameCaption(), QStringLiteral("Лес и деревообработка"));
    EXPECT_EQ(selection.SelectedBoardCaption(), QStringLiteral("Лесоматериалы - Покупка"));
    EXPECT_EQ(selection.SelectedBoardURL(), QStringLiteral("http://127.0.0.1:47105/cgi-bin/gb?id=10208"));
    EXPECT_EQ(visibleSlots(), 11);
    // Slots count from 0. Eleven boards fill 0 to 10, which leaves slot 11, the last of the
    // twelve, hidden.
    EXPECT_FALSE(selection.slot(11).visible);
    EXPECT_TRUE(selection.slot(11).caption.isEmpty());
}

TEST_F(CatalogueTest, SectionsShowTheirBoardCountsAndFrameCaptions)
{
    // The option text and the frame text are separate captions: they differ for sections 0 and 1
    // and agree for the other three.
    const struct
    {
        int section;
        const char16_t* option;
        const char16_t* frame;
        int visible;
    } rows[] = {
        { 0, u"Лес", u"Лес и деревообработка", 11 },
        { 1, u"Металл", u"Металлы", 8 },
        { 2, u"Строительство", u"Строительство", 5 },
        { 3, u"Нефтепродукты", u"Нефтепродукты", 4 },
        { 4, u"Оборудование", u"Оборудование", 12 },
    };
    int total = 0;
    for (const auto& row : rows) {
        selection.clickSection(row.section);
        EXPECT_EQ(selection.sectionCaption(row.section), QString::fromUtf16(row.option));
        EXPECT_EQ(selection.frameCaption(), QString::fromUtf16(row.frame));
        EXPECT_EQ(visibleSlots(), row.visible) << row.section;
        for (int i = 0; i < BoardSlotCount; ++i) {
            // With four boards, as in section 3, slots 0 to 3 must be visible and 4 to 11 hidden.
            const BoardSlot& s = selection.slot(i);
            // Visible slots come first and hold a caption and an address; hidden ones hold neither.
            EXPECT_EQ(s.visible, i < row.visible);
            EXPECT_EQ(s.caption.isEmpty(), !s.visible);
            EXPECT_EQ(s.viewAddress.isEmpty(), !s.visible);
        }
        total += row.visible;
    }
    // 11 + 8 + 5 + 4 + 12 boards.
    EXPECT_EQ(total, 40);
}

TEST_F(CatalogueTest, SelectedSlotNumberSurvivesSectionChange)
{
    selection.clickBoard(3);
    EXPECT_EQ(selection.SelectedBoardCaption(), QStringLiteral("Пиломатериалы - Продажа"));
    // Slot 3 stays selected, but it now stands for the fourth board of section 1, so both the
    // caption and the address must follow.
    selection.clickSection(1);
    EXPECT_EQ(selection.SelectedBoardCaption(), QStringLiteral("Металл - Альфа-Интек"));
    EXPECT_EQ(selection.sites().recognise(selection.SelectedBoardURL()), SiteKind::CompanyBbs);
}

TEST_F(CatalogueTest, HiddenSelectedSlotGivesEmptySelection)
{
    // Slot 10 is the last visible one in section 0. Section 1 has eight boards, in slots 0 to 7,
    // so there the selection points at a hidden slot.
    selection.clickBoard(10);
    EXPECT_EQ(selection.SelectedBoardCaption(), QStringLiteral("Древесина сырье"));
    selection.clickSection(1);
    EXPECT_TRUE(selection.slot(10).selected);
    EXPECT_FALSE(selection.slot(10).visible);
    EXPECT_TRUE(selection.SelectedBoardURL().isEmpty());
    EXPECT_TRUE(selection.SelectedBoardCaption().isEmpty());
    // Section 4 uses every slot, so the same selection is visible again there.
    selection.clickSection(4);
    EXPECT_EQ(selection.SelectedBoardCaption(), QStringLiteral("Оборудование - продажа"));
}

TEST_F(CatalogueTest, SwitchingBackRestoresASectionExactly)
{
    // Holds copies, because the clicks below refill the slots and the comparison needs their
    // earlier contents.
    std::vector<BoardSlot> before(BoardSlotCount);
    for (int i = 0; i < BoardSlotCount; ++i)
        before[i] = selection.slot(i);
    // Section 4 fills all twelve slots, including slot 11, which is empty in section 0. Text left
    // behind by the switch would therefore show up in the comparison.
    selection.clickSection(4);
    selection.clickSection(0);
    for (int i = 0; i < BoardSlotCount; ++i) {
        EXPECT_EQ(selection.slot(i).caption, before[i].caption);
        EXPECT_EQ(selection.slot(i).viewAddress, before[i].viewAddress);
        EXPECT_EQ(selection.slot(i).visible, before[i].visible);
    }
}

TEST_F(CatalogueTest, NoSectionSelectedMeansWood)
{
    selection.clickSection(2);
    // Clears the selected section without choosing another. The reader falls back to 0, and the
    // caption is checked after ShowBoards.
    selection.setSectionSelected(2, false);
    EXPECT_EQ(selection.SelectedSection(), 0);
    selection.ShowBoards();
    EXPECT_EQ(selection.frameCaption(), QStringLiteral("Лес и деревообработка"));
}

TEST_F(CatalogueTest, NoBoardSelectedGivesEmptyReaders)
{
    // Slot 0 is the one selected at the start, so clearing it leaves no board selected.
    selection.setBoardSelected(0, false);
    EXPECT_TRUE(selection.SelectedBoardCaption().isEmpty());
    EXPECT_TRUE(selection.SelectedBoardURL().isEmpty());
}

TEST_F(CatalogueTest, EveryBoardIsRecognisedAsItsOwnKind)
{
    // A board's view address must lead page rewriting to the board's own kind,
    // whatever the recognition order. This catches a base address or path that
    // makes one kind shadow another.
    const SiteTable& sites = selection.sites();
    for (const SectionEntry& section : sections()) {
        for (const BoardEntry& board : section.boards) {
            const QString address = board.viewAddress(sites);
            EXPECT_EQ(sites.recognise(address), board.kind) << address.toStdString();
        }
    }
}

TEST_F(CatalogueTest, NetGuestbookAddressCarriesTheUserHandle)
{
    SiteTable sites = SiteTable::defaults();
    // The handle is set before the selection is built from the table, so the slot addresses are
    // made with it.
    ASSERT_TRUE(sites.setNetGuestbookUser(QStringLiteral("oilman")));
    BoardSelection oil(sites);
    oil.clickSection(3);
    EXPECT_EQ(oil.slot(2).viewAddress,
        sites.baseAddress(SiteKind::NetGuestbook) + QStringLiteral("cgi-bin/book.cgi?user=oilman&action=show"));
}

TEST_F(CatalogueTest, ChangesAreAnnounced)
{
    int changes = 0;
    QObject::connect(&selection, &BoardSelection::changed, [&] { ++changes; });
    selection.clickBoard(2);
    selection.clickSection(1);
    // A lower bound: one click may announce more than one change.
    EXPECT_GE(changes, 2);
}
