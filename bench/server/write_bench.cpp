// Reads while writes go on: GetServPlano of a plan over keep-alive connections, measured alone,
// then beside a burst of write calls (each applying a delta through the delta applier), then
// beside writes that wait for the database's write lock held by another connection, as another
// instance or a long write would hold it. Writes run on the server's write threads, so a read
// should not wait for them; the figures show whether it does.
//
//   bench_server_writes [--seconds S] [--rounds N] [--readers N] [--writers N] [--hold-ms N]
//                       [--write-threads N]
//
// The write method is the benchmark's own (GravaObsBench: one service's observation, optimistic
// on its original value): there is no write method in the server yet.
#include <soci/soci.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "appserver/delta_applier.h"
#include "appserver/methods.h"
#include "appserver/server.h"
#include "appserver/store.h"
#include "bench/server/load_driver.h"
#include "module/server/net_connection.h"
#include "platform/data/clock.h"
#include "platform/data/json_codec.h"

namespace {

namespace fs = std::filesystem;
using load::Clock;

// The defaults of a run without arguments. A value of 0 in writeThreads is handed to the server as
// it is, and the summary line prints it as 1.
struct Options {
    double seconds = 4;
    int rounds = 3;
    int readers = 8;
    int writers = 4;
    int holdMs = 200;     // how long the outside connection holds the write lock each time
    int writeThreads = 0; // the server's default
};

// GravaObsBench(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDOPERADOR, delta).
Variant GravaObsBench(appserver::CallContext& call) {
    // Static, so the table description is built on the first call and shared by later ones. C++
    // makes that first construction happen once even if two threads arrive together.
    static const appserver::DeltaTable servPlano{
        "SERVPLANO",
        {{"NRITEMPLANSP", "NRITEMPLANSP", FieldKind::Integer, 0, true},
         {"TXOBSUSRSP", "TXOBSUSRSP", FieldKind::Text, 400}}};
    appserver::DeltaOptions options;
    // The delta names a service by its item number alone. The plan's five key columns come from
    // the call's arguments and confine the update to that plan, since item numbers may repeat from
    // one plan to another.
    options.scope = {{"CDFILIAL", call.Text(0)},
                     {"CDCIA", call.Text(1)},
                     {"NRVOO", call.Text(2)},
                     {"CDTRECHO", call.Text(3)},
                     {"DTHRPLAVOOPV", call.Day(4)}};
    // Who wrote and when are taken from the call's own context. Neither is in the delta, and the
    // CDOPERADOR argument (position 5) is not read.
    options.stamp = {{"CDUSRRESPSP", call.operatorCode},
                     {"DTHRALTSP", Variant::FromDateTime(call.now)}};
    appserver::DeltaCounts n =
        appserver::ApplyDelta(call.db, call.args.at(6).AsPacket(), servPlano, options);
    return n.updated;
}

// A service row a writer owns: its plan key, item and last observation.
struct Owned {
    std::vector<Variant> key;
    long long item = 0;
    // Sent as the original value of the next delta, so it must follow what the database holds
    // after each successful write.
    Variant obs;
};

std::string RandomHex(int n) {
    std::random_device random;
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0123456789abcdef"[random() % 16];
    return s;
}

// The times of one writer, or of all writers of a phase once merged. An empty list gives 0, which
// is what the phase without writers gets.
struct Latencies {
    std::vector<double> us;
    double Percentile(double p) const {
        if (us.empty())
            return 0;
        // nth_element reorders what it works on, so it gets a copy and the method can stay const.
        std::vector<double> v = us;
        // Cuts p * size down to an index and caps it at the last one. With 200 samples 0.5 gives
        // index 100, and 1.0 gives 200, capped to 199, which is the maximum.
        const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
        std::nth_element(v.begin(), v.begin() + k, v.end());
        return v[k];
    }
};

// Takes microseconds and prints milliseconds, without decimals from 10 ms up: 2500 gives "2.50 ms"
// and 12345 gives "12 ms".
std::string Ms(double us) {
    char buf[32];
    std::snprintf(buf, sizeof buf, us >= 10000 ? "%.0f ms" : "%.2f ms", us / 1000);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seconds")
            opt.seconds = std::stod(argv[i + 1]);
        else if (a == "--rounds")
            opt.rounds = std::max(1, std::stoi(argv[i + 1]));
        else if (a == "--readers")
            opt.readers = std::stoi(argv[i + 1]);
        else if (a == "--writers")
            opt.writers = std::stoi(argv[i + 1]);
        else if (a == "--hold-ms")
            opt.holdMs = std::stoi(argv[i + 1]);
        else if (a == "--write-threads")
            opt.writeThreads = std::stoi(argv[i + 1]);
    }
    const fs::path dir = fs::temp_directory_path() / ("ate_bench_writes_" + RandomHex(8));
    fs::create_directories(dir);
    const std::string db = "sqlite:" + (dir / "ate.db").string();
    int rc = 0;
    try {
        const std::string password = RandomHex(24);
        const TDateTime today = Date();
        appserver::CreateDatabase(db);
        appserver::LoadDemoData(db, password, today);
        const std::string op = appserver::DemoOperators().front();

        // The server's usual methods with one more added, so GetServPlano is the real read and the
        // benchmark's write goes through the same server.
        auto registry = std::make_shared<appserver::MethodRegistry>(appserver::BuildRegistry());
        using appserver::ArgKind;
        // The order of this list fixes the positions GravaObsBench reads: the key at 0 to 4 and
        // the delta at 6.
        registry->Add({"GravaObsBench",
                       {{"CDFILIAL", ArgKind::Text},
                        {"CDCIA", ArgKind::Text},
                        {"NRVOO", ArgKind::Text},
                        {"CDTRECHO", ArgKind::Text},
                        {"DTHRPLAVOOPV", ArgKind::DateTime},
                        {"CDOPERADOR", ArgKind::Text, true},
                        {"DELTA", ArgKind::Packet}},
                       true,
                       &GravaObsBench});
        appserver::ServerOptions options;
        options.db = db;
        options.threads = 2; // several connections on each worker thread
        options.registry = registry;
        options.writeThreads = opt.writeThreads;
        options.logger =
            spdlog::basic_logger_mt("ate-appserver-writes", (dir / "server.log").string());
        appserver::AppServer server(options);
        server.Start();

        // The read: the services of AVL 3150/01 today. The writes: other plans' services.
        const std::vector<Variant> readKey = {"0001", "0001", "3150", "01",
                                              Variant::FromDateTime(today)};
        // A direct session to the database, beside the server. It picks the writers' rows before
        // any load starts.
        auto session = appserver::OpenSession(appserver::ParseDb(db));
        // The plan being read is left out on purpose: the writers change the length of
        // observations, and the readers check the length of the answer. The one-letter field names
        // don't matter, as the values are used by position: 0 to 4 the key, 5 the item, 6 the
        // observation.
        DataPacket rows = appserver::QueryPacket(
            *session,
            "SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, TXOBSUSRSP "
            "FROM SERVPLANO WHERE NOT (NRVOO = '3150' AND CDTRECHO = '01') ORDER BY "
            "DTHRPLAVOOPV, NRVOO, CDTRECHO, NRITEMPLANSP",
            {},
            {{"F", FieldKind::Text, 4},
             {"C", FieldKind::Text, 4},
             {"V", FieldKind::Text, 5},
             {"T", FieldKind::Text, 4},
             {"D", FieldKind::DateTime, 0},
             {"I", FieldKind::Integer, 0},
             {"O", FieldKind::Text, 400}});
        // Each writer needs a row of its own. If two shared one, the first write would make the
        // other's original value out of date.
        if (rows.rows.size() < static_cast<std::size_t>(opt.writers))
            throw std::runtime_error("the demo data has too few services for the writers");
        std::vector<Owned> owned;
        for (int w = 0; w < opt.writers; ++w) {
            const auto& v = rows.rows[static_cast<std::size_t>(w)].values;
            owned.push_back({{v[0], v[1], v[2], v[3], v[4]}, v[5].AsInteger(), v[6]});
        }

        TNetConnection net;
        net.SetHost(server.Host());
        net.SetPort(server.Port());
        net.Connect();
        net.OpenSession(op, password, "0001");
        // Readers and writers all use this one session's token, so no login takes place during the
        // load.
        const std::string token = net.Token();
        // Asked once through the ordinary client. The answer gives the expected length below and
        // the number of services in the summary.
        const Variant answer =
            net.Call("GetServPlano", {readKey[0], readKey[1], readKey[2], readKey[3], readKey[4]});
        JsonWriter body;
        body.BeginObject();
        body.Key("method");
        body.String("GetServPlano");
        body.Key("params");
        body.BeginArray();
        for (const Variant& v : readKey)
            WriteVariant(body, v);
        body.EndArray();
        body.EndObject();
        load::Target read;
        read.host = server.Host();
        read.port = server.Port();
        // The whole request as raw bytes, sent again and again by the load driver. The length is
        // taken from the finished JSON text, so it fits whatever the key's values are.
        read.request = "POST /rpc/" + std::string(appserver::ObjectName) +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(body.Str().size()) + "\r\n\r\n" + body.Str();
        {
            // The body size every read answer must have.
            JsonWriter w;
            // Writes the answer back to JSON in the form the server sends, `result` followed by
            // `refs` with the five parameters, and keeps only its length. A change to the server's
            // envelope must be made here as well, or good reads won't match.
            w.BeginObject();
            w.Key("result");
            WriteVariant(w, answer);
            w.Key("refs");
            w.BeginArray();
            for (const Variant& v : readKey)
                WriteVariant(w, v);
            w.EndArray();
            w.EndObject();
            read.expectedBody = w.Str().size();
        }

        // Writers: each its own client and row, a new observation per call.
        std::atomic<bool> stop{false};
        // Starts the writers and returns at once. The threads keep references to `out` and
        // `failures`, so the caller must keep both alive until it has joined them.
        auto runWriters = [&](std::vector<Latencies>& out, std::atomic<long>& failures) {
            std::vector<std::thread> threads;
            // Sized before the first thread starts, since each thread appends to its own element.
            // Growing the outer list later would move elements in use, and with one element per
            // thread no lock is needed.
            out.assign(owned.size(), {});
            for (std::size_t w = 0; w < owned.size(); ++w) {
                threads.emplace_back([&, w] {
                    TNetConnection client;
                    client.SetHost(server.Host());
                    client.SetPort(server.Port());
                    client.SetToken(token);
                    client.Connect();
                    // A reference, not a copy: the last observation carries over to the next phase
                    // and round, whose first delta needs it as its original value.
                    Owned& row = owned[w];
                    for (long n = 0; !stop; ++n) {
                        DataPacket delta;
                        delta.isDelta = true;
                        delta.fields = {{"NRITEMPLANSP", FieldKind::Integer, 0},
                                        {"TXOBSUSRSP", FieldKind::Text, 400}};
                        Variant next = "Obs " + std::to_string(w) + "/" + std::to_string(n);
                        // New values first, then the original ones. The item is the same in both,
                        // so the observation is the one field that changes.
                        delta.rows.push_back(
                            {RowStatus::Modified, {row.item, next}, {row.item, row.obs}});
                        // The clock starts after the delta is built, so mainly the call itself is
                        // timed. Failed calls are timed as well and count among the writes.
                        const auto t0 = Clock::now();
                        try {
                            client.Call("GravaObsBench",
                                        {row.key[0], row.key[1], row.key[2], row.key[3], row.key[4],
                                         op, Variant(std::move(delta))});
                            // Moves on only when the call has returned. After a failure the old
                            // value stays, and the next try again offers the last observation
                            // known to be stored.
                            row.obs = next;
                        } catch (const std::exception& e) {
                            // The counter is shared by the phase's writers, and only the one that
                            // raises it to 1 prints, so a phase with many failures gives one
                            // message.
                            if (++failures == 1)
                                std::cerr << "write failed: " << e.what() << "\n";
                        }
                        out[w].us.push_back(
                            std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                    }
                });
            }
            return threads;
        };
        // Another connection that holds SQLite's write lock for holdMs, then lets go for a
        // quarter of that, over and over.
        auto runHolder = [&](std::atomic<long>& holds) {
            // Opens its own session inside the thread, so the lock belongs to a connection the
            // server knows nothing about.
            return std::thread([&] {
                auto target = appserver::ParseDb(db);
                auto other = appserver::OpenSession(target);
                while (!stop) {
                    // A write transaction that changes nothing: its purpose is to hold the lock
                    // while the thread sleeps.
                    appserver::Transaction tx(*other, *target.dialect,
                                              appserver::Transaction::Kind::Write);
                    std::this_thread::sleep_for(std::chrono::milliseconds(opt.holdMs));
                    // The commit frees the lock before the pause. With 200 ms the lock is held for
                    // 200 and free for 50, which is when waiting writes can get through.
                    tx.Commit();
                    ++holds;
                    std::this_thread::sleep_for(std::chrono::milliseconds(opt.holdMs / 4));
                }
            });
        };

        // The lists get one entry per round, from which the table takes the median. Errors are
        // summed over the rounds instead.
        struct Figures {
            std::vector<double> p50, p99, max, reads, writesPs, writeP50, writeMax;
            long errors = 0;
        };
        Figures phases[3];
        const char* names[3] = {"reads alone", "reads beside a burst of writes",
                                "reads beside writes waiting for a lock held by another "
                                "connection"};
        // The three phases are run in turn within each round, so a slow spell of the machine
        // doesn't fall on all rounds of one phase.
        for (int round = 0; round < opt.rounds; ++round) {
            for (int phase = 0; phase < 3; ++phase) {
                // Must be reset before the threads start, as the previous phase left it true and
                // they would end at once.
                stop = false;
                std::atomic<long> failures{0}, holds{0};
                // Declared outside the branches because the writers fill it while the reads run
                // and it is read after they are joined.
                std::vector<Latencies> writes;
                std::vector<std::thread> writers;
                std::thread holder;
                if (phase >= 1)
                    writers = runWriters(writes, failures);
                if (phase == 2)
                    holder = runHolder(holds);
                // Blocks until the read load is over. The writers and the holder have been started
                // before it and are told to stop only after it, so they run beside the whole load.
                load::Result r = load::Run(read, opt.readers, 2, 0.5, opt.seconds);
                stop = true;
                // The writers' lists have no lock, so they may be read only after the join. A
                // writer finishes the call it is in before it sees `stop`.
                for (auto& t : writers)
                    t.join();
                // In the first two phases no holder was started, and joining an empty std::thread
                // would throw.
                if (holder.joinable())
                    holder.join();
                Figures& f = phases[phase];
                f.p50.push_back(r.Percentile(0.5));
                f.p99.push_back(r.Percentile(0.99));
                f.max.push_back(r.Percentile(1.0));
                f.reads.push_back(r.CallsPerSecond());
                f.errors += static_cast<long>(r.errors) + failures;
                Latencies all;
                for (auto& l : writes)
                    all.us.insert(all.us.end(), l.us.begin(), l.us.end());
                // The writers also run during the 0.5 s passed to Run beside opt.seconds, so their
                // calls are divided by both: 900 writes at the default 4 s give 900 / 4.5 = 200
                // per second.
                f.writesPs.push_back(all.us.size() / (opt.seconds + 0.5));
                f.writeP50.push_back(all.Percentile(0.5));
                f.writeMax.push_back(all.Percentile(1.0));
            }
            std::cerr << "round " << round + 1 << " of " << opt.rounds << " done\n";
        }
        // Takes its list by value, so sorting leaves the phase's figures as they were. It needs at
        // least one entry, which the lower limit of 1 on --rounds ensures. For 4 rounds it gives
        // the upper of the two middle values.
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::cout << "GetServPlano (" << answer.AsPacket().rows.size() << " services, "
                  << read.expectedBody << " bytes) over " << opt.readers
                  << " keep-alive connections on a server of 2 worker threads and "
                  << (opt.writeThreads > 0 ? opt.writeThreads : 1) << " write thread(s) (SQLite); "
                  << opt.writers << " writer connections; lock held " << opt.holdMs
                  << " ms at a time; each load " << opt.seconds << " s; median of " << opt.rounds
                  << " rounds.\n\n";
        std::cout << "| | read median | read p99 | read max | reads/s | writes/s | write median "
                     "| write max | failed |\n|---|---|---|---|---|---|---|---|---|\n";
        for (int phase = 0; phase < 3; ++phase) {
            Figures& f = phases[phase];
            std::cout << "| " << names[phase] << " | " << Ms(median(f.p50)) << " | "
                      << Ms(median(f.p99)) << " | " << Ms(median(f.max)) << " | "
                      << static_cast<long>(median(f.reads)) << " | ";
            // The phase without writers leaves its three write columns empty, so that zeros don't
            // look like measurements.
            if (phase == 0)
                std::cout << "| | | ";
            else
                std::cout << static_cast<long>(median(f.writesPs)) << " | "
                          << Ms(median(f.writeP50)) << " | " << Ms(median(f.writeMax)) << " | ";
            std::cout << f.errors << " |\n";
        }
        net.Disconnect();
    } catch (const std::exception& e) {
        std::cerr << "bench_server_writes: " << e.what() << "\n";
        rc = 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return rc;
}
