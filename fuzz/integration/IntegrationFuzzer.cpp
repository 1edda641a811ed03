// Every site rule on fuzzed markup: the first byte picks the kind, the rest
// is parsed and rewritten as a page of that kind. One kind per input keeps
// each run short; coverage leads the fuzzer to every kind's rules.

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/PageIntegration.h"
#include "integration/UnshownPageHost.h"

#include <cstddef>
#include <cstdint>

using namespace nivaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    static const SiteTable sites = SiteTable::defaults();
    const SiteKind kind = AllSiteKinds[data[0] % AllSiteKinds.size()];
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    html::ParseResult parsed = html::Document::parse(markup);
    if (!parsed.document)
        return 0;
    parsed.document->setAddress(sites.prefixes(kind).value(0));
    UnshownPageHost host(QStringLiteral("Доска"));
    PageIntegration integration(host, sites);
    // The rules also run on the markup as it came, unparsed, since the
    // cutting rules work on the text handed over.
    (void)integration.IntegratePage(*parsed.document, markup);
    host.setPageIntegrated(false);
    (void)integration.IntegratePage(*parsed.document);
    return 0;
}
