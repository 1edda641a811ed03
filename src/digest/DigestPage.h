#pragma once

#include "digest/SectionDigest.h"

#include <QList>
#include <QString>
#include <chrono>

namespace nivaro {

// The digest's page: the section's title and a count line, then, in the
// order of `boards`, each shown board's rewritten listing under its caption
// heading, and for every other board one line saying what became of it.
// A whole document (UTF-8), on the program's teal.
QString digestPageMarkup(const QString& title, const QList<DigestBoard>& boards, const QList<BoardOutcome>& outcomes,
    std::chrono::milliseconds fetchLimit, std::chrono::milliseconds parseLimit);

} // namespace nivaro
