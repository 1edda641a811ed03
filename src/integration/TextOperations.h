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
// Tail from p: leaves in `text` the characters from position `p` to the end,
// none when `p` is past the end. Fails, and leaves `text` as it is, when `p`
// is below 1.
[[nodiscard]] bool keepTailFrom(QString& text, qsizetype p);
// The same tail as a string of its own, none when `p` is below 1: only the
// tail is copied, where keepTailFrom on a shared string copies all of it first.
std::optional<QString> tailFrom(QStringView text, qsizetype p);
// Head of k: leaves in `text` its first `k` characters, all of them when `k`
// is at least its length. Fails, and leaves `text` as it is, when `k` is negative.
[[nodiscard]] bool keepHeadOf(QString& text, qsizetype k);
// Every occurrence of `pattern` replaced, left to right.
QString replaceAll(QString text, QStringView pattern, QStringView replacement);

} // namespace nivaro::text
