#pragma once
// The latencies of the calls, by kind (the method, and for SetServPlano whether it inserts or
// changes a service). Each operator keeps its own; they are merged at the end.
#include <map>
#include <string>
#include <vector>

namespace load {

struct KindFigures {
    std::vector<double> ms; // calls answered (accepted or refused), in milliseconds
    long errors = 0;        // failed calls: no answer, or an answer that is not a refusal
    long conflicts = 0;     // refused: another operator changed the rows first
    bool write = false;
};

// Calls slower than this are also counted by the second of the run they started in, to see
// when they happened (a server killed, another started).
inline constexpr double slowMs = 100;

class Latencies {
public:
    // `second`: when the call started, in whole seconds into the measured time.
    void Record(const std::string& kind, bool write, double ms, int second) {
        auto& k = kinds_[kind];
        k.write = write;
        k.ms.push_back(ms);
        if (ms > slowMs)
            ++slowBySecond_[second];
    }
    void Error(const std::string& kind, bool write) {
        auto& k = kinds_[kind];
        k.write = write;
        ++k.errors;
    }
    void Conflict(const std::string& kind) { ++kinds_[kind].conflicts; }
    void Merge(const Latencies& other);
    const std::map<std::string, KindFigures>& Kinds() const { return kinds_; }
    const std::map<int, long>& SlowBySecond() const { return slowBySecond_; }

private:
    std::map<std::string, KindFigures> kinds_;
    std::map<int, long> slowBySecond_;
};

// The p-quantile (0..1) of the values, nearest rank; 0 for none.
double Quantile(std::vector<double> values, double p);

} // namespace load
