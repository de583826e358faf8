/*
 * Pools the operators' raw figures by call kind, so that quantiles come from all the values
 * together.
 */
#include "bench/load/latency.h"

#include <algorithm>
#include <cmath>

namespace load {

void Latencies::Merge(const Latencies& other) {
    for (const auto& [name, k] : other.kinds_) {
        auto& mine = kinds_[name];
        mine.write = mine.write || k.write;
        mine.ms.insert(mine.ms.end(), k.ms.begin(), k.ms.end());
        mine.errors += k.errors;
        mine.conflicts += k.conflicts;
    }
    for (const auto& [second, n] : other.slowBySecond_)
        slowBySecond_[second] += n;
}

double Quantile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    const std::size_t rank = static_cast<std::size_t>(std::ceil(p * values.size()));
    // Of five values, p 0.5 gives rank 3 and so index 2; p 0 gives rank 0, which stays at index 0.
    const std::size_t k = std::min(values.size() - 1, rank == 0 ? 0 : rank - 1);
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[k];
}

} // namespace load
