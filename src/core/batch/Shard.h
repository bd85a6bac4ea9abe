#pragma once

#include <QString>

// One of N shares of a run's items, chosen by a stable hash of each item's
// relative path: the N runs I = 1..N together take every item exactly once,
// on any machines and in any order.
class Shard {
  public:
    Shard() = default;
    // "I/N" with 1 <= I <= N; throws BatchUsageError otherwise.
    explicit Shard(const QString& text);

    bool takes(const QString& key) const;
    bool whole() const { return count_ == 1; }

  private:
    int index_ = 1;
    int count_ = 1;
};
