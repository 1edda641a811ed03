#pragma once

#include "catalogue/SiteKind.h"
#include "catalogue/SiteTable.h"

#include <QString>
#include <array>
#include <chrono>
#include <memory>

namespace nivaro::sample {

class SampleSite;

// The sample boards: one local web site per site kind, each on its own port of
// 127.0.0.1, serving every board of the catalogue with an invented listing and
// taking ads sent to them. They run on threads of their own until the object
// is destroyed.
class SampleBoards
{
public:
    // Starts the twelve sites: on free ports when `portBase` is 0, otherwise
    // on `portBase` plus the kind's number (0 to 11). `configured` supplies
    // the NetGuestbook user handle. Returns null, with the reason in `error`,
    // when a port cannot be had.
    static std::unique_ptr<SampleBoards> start(const SiteTable& configured, int portBase = 0, QString* error = nullptr);
    ~SampleBoards();

    SampleBoards(const SampleBoards&) = delete;
    SampleBoards& operator=(const SampleBoards&) = delete;

    // `configured` with the base addresses where the sites answer.
    const SiteTable& sites() const { return m_sites; }

    SampleSite& site(SiteKind kind);

    // One ad dated now at the top of every board of every site (see
    // SampleSite::addStartAd): the program calls it once per start.
    void addStartAds();

    // Shuts one site down, so that its board is unreachable from then on.
    void stop(SiteKind kind);

    // From now on the site sends most of every page at once and its last
    // eighth after `delay`, as a slow board does (zero: at once again).
    void setSlowAnswers(SiteKind kind, std::chrono::milliseconds delay);

    // How long a connection may take to send its first request's header
    // before it is ended (3 s, as long as a kept-alive connection may stay
    // idle, unless a test sets another).
    void setHeaderDeadline(std::chrono::milliseconds deadline);

private:
    struct Server;
    class HeaderDeadline;
    SampleBoards();

    SiteTable m_sites;
    std::array<std::unique_ptr<Server>, SiteKindCount> m_servers;
    std::unique_ptr<HeaderDeadline> m_headerDeadline;
};

} // namespace nivaro::sample
