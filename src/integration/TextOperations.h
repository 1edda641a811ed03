#pragma once

// The text operations of the markup cutting rules. Every search ignores letter
// case, and positions count characters from 1 with 0 meaning "not found", as
// the rules are written. A step that may fail returns no value; the rule then
// keeps what it had.

#include <QString>
#include <QStringView>

#include <optional>

namespace nivaro::text {

// Position of the first occurrence of `pattern`, 0 when there is none.
qsizetype findFirst(QStringView text, QStringView pattern);
// Position of the last occurrence of `pattern`, 0 when there is none.
qsizetype findLast(QStringView text, QStringView pattern);
// The characters from position `p` to the end; empty when `p` is past the end.
// Fails when `p` is below 1.
[[nodiscard]] std::optional<QString> tailFrom(QStringView text, qsizetype p);
// The first `k` characters; the whole text when `k` is at least its length.
// Fails when `k` is negative.
[[nodiscard]] std::optional<QString> headOf(QStringView text, qsizetype k);
// Every occurrence of `pattern` replaced, left to right.
QString replaceAll(QString text, QStringView pattern, QStringView replacement);

} // namespace nivaro::text
