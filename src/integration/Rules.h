#pragma once

// The rewriting rule of each site kind. Each works on the context that
// IntegratePage sets up after it has recognised the kind, and ends by writing
// the body's new inner markup.

namespace nivaro {

class RuleContext;

namespace rules {

// Tables counted in the document's element list, kept in the table wraps.
void zBookHost(RuleContext& context);
void linkCatalogue(RuleContext& context);
void equipmentBoard(RuleContext& context);
void forumSite(RuleContext& context);

// The list of messages cut out of the page markup between fixed markers.
void guestbookHost(RuleContext& context);
void webForum(RuleContext& context);
void companyBbs(RuleContext& context);

// Descent through layout tables and divisions to the table of the listing.
void metalExchange(RuleContext& context);
void listGuestbook(RuleContext& context);

// Elements restyled where they stand.
void tradeBoard(RuleContext& context);
void buildersGuestbook(RuleContext& context);
void netGuestbook(RuleContext& context);

} // namespace rules
} // namespace nivaro
