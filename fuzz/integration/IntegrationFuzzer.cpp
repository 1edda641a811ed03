// Every site rule on fuzzed markup: the input is parsed once per kind and
// rewritten as a page of that kind.

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/UnshownPageHost.h"
#include "integration/PageIntegration.h"

#include <cstddef>
#include <cstdint>

using namespace nivaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    static const SiteTable sites = SiteTable::defaults();
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (SiteKind kind : AllSiteKinds) {
        html::ParseResult parsed = html::Document::parse(markup);
        if (!parsed.document)
            continue;
        parsed.document->setAddress(sites.prefixes(kind).value(0));
        UnshownPageHost host(QStringLiteral("Доска"));
        PageIntegration integration(host, sites);
        // The rules also run on the markup as it came, unparsed, since the
        // cutting rules work on the text handed over.
        (void)integration.IntegratePage(*parsed.document, markup);
        host.setPageIntegrated(false);
        (void)integration.IntegratePage(*parsed.document);
    }
    return 0;
}
