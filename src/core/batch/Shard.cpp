#include "core/batch/Shard.h"

#include "core/batch/BatchInputs.h"

#include <QRegularExpression>
#include <cstdint>

namespace {

// FNV-1a over the UTF-8 bytes, then the SplitMix64 finaliser so that the low
// bits (which the modulo uses) depend on every byte: the same value on every
// machine and every run.
std::uint64_t stableHash(const QString& key) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : key.toUtf8()) {
        hash ^= std::uint8_t(byte);
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    return hash ^ (hash >> 31);
}

} // namespace

Shard::Shard(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})/(\\d{1,6})$"));
    const QRegularExpressionMatch match = form.match(text);
    index_ = match.hasMatch() ? match.captured(1).toInt() : 0;
    count_ = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (index_ < 1 || index_ > count_)
        throw BatchUsageError(
            QStringLiteral("--shard takes I/N with 1 <= I <= N, not \"%1\".").arg(text));
}

bool Shard::takes(const QString& key) const {
    return whole() || int(stableHash(key) % std::uint64_t(count_)) + 1 == index_;
}
