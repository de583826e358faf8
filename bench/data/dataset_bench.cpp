// Client data set: loading a large packet, and the cost of one change (post, delta, merge)
// as the number of rows grows, beside the cost as the number of changes grows.
#include <benchmark/benchmark.h>

#include "bench/data/serv_plano_fixture.h"
#include "platform/data/dataset.h"
#include "platform/data/json_codec.h"

namespace {
void AddServPlanoFields(TClientDataSet& ds) {
    for (const FieldDef& f : ServPlanoFields())
        ds.AddField(f.name, f.kind, f.size);
}

const DataPacket& Rows(int count) {
    static const DataPacket small = ServPlanoPacket(1000);
    static const DataPacket large = ServPlanoPacket(10000);
    return count == 1000 ? small : large;
}

void BM_SetData(benchmark::State& state) {
    const DataPacket& packet = Rows(static_cast<int>(state.range(0)));
    TClientDataSet ds;
    AddServPlanoFields(ds);
    for (auto _ : state) {
        ds.SetData(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.counters["rows"] = static_cast<double>(ds.RecordCount());
}

// What a client does with a server's answer: parse the text, load the set.
void BM_ParseAndSetData(benchmark::State& state) {
    const std::string text = WritePacket(Rows(static_cast<int>(state.range(0))));
    TClientDataSet ds;
    AddServPlanoFields(ds);
    for (auto _ : state) {
        ds.SetData(ReadPacket(text));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// A set of `rows` rows, on the middle row, with `changes` posted changes on rows after it.
struct ChangedSet {
    TClientDataSet ds;
    TField* quantity = nullptr;
    int rows;
    double value = 0;

    explicit ChangedSet(int rowCount) : rows(rowCount) {
        AddServPlanoFields(ds);
        ds.SetData(Rows(rowCount));
        quantity = &ds.FieldByName("QTATUAPRODSP");
    }
    void Change(int recNo) {
        ds.SetRecNo(recNo);
        ds.Edit();
        quantity->SetAsFloat(value += 1);
        ds.Post();
    }
    void ChangeMany(int changes) {
        for (int k = 0; k < changes; ++k)
            Change(rows / 2 + k);
        ds.SetRecNo(rows / 2);
    }
};

// Edit one field of one row, post it and build the delta the client sends.
void BM_PostOneChangeAndDelta(benchmark::State& state) {
    ChangedSet set(static_cast<int>(state.range(0)));
    set.ds.SetRecNo(set.rows / 2);
    for (auto _ : state) {
        set.ds.Edit();
        set.quantity->SetAsFloat(set.value += 1);
        set.ds.Post();
        Variant delta = set.ds.Delta();
        benchmark::DoNotOptimize(delta);
        state.PauseTiming();
        set.ds.MergeChangeLog();
        state.ResumeTiming();
    }
}

// Merge the change log after `changes` posted changes.
void BM_MergeChangeLog(benchmark::State& state) {
    ChangedSet set(static_cast<int>(state.range(0)));
    const int changes = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        set.ChangeMany(changes);
        state.ResumeTiming();
        set.ds.MergeChangeLog();
    }
}

// Build the delta of `changes` pending changes.
void BM_Delta(benchmark::State& state) {
    ChangedSet set(static_cast<int>(state.range(0)));
    set.ChangeMany(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Variant delta = set.ds.Delta();
        benchmark::DoNotOptimize(delta);
    }
    state.counters["changes"] = set.ds.ChangeCount();
}
} // namespace

BENCHMARK(BM_SetData)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndSetData)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostOneChangeAndDelta)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeChangeLog)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delta)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
