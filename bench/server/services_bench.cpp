// The services page's calls at one connection: GetServPlano of a plan, SetServPlano of one
// changed service in that plan (a write through the delta applier that answers the services and
// the forecast reloaded), and CalculaQuantidades, for plans of 50 and of 200 services. Each
// figure is the median (and the 10th and 90th percentiles) of the calls of a run; the read and
// the two posts are made in turns, so that a busy moment of the machine slows each alike.
//
//   bench_server_services [--calls N]
#include <soci/soci.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "appserver/server.h"
#include "appserver/store.h"
#include "bench/server/load_driver.h"
#include "contract/packets.h"
#include "module/server/net_connection.h"
#include "platform/data/clock.h"

namespace {

namespace fs = std::filesystem;
using load::Clock;

// Takes one draw of the random device per digit. The remainder by 16 favours no digit, since 16
// divides the range of an unsigned int evenly. Gives the run its directory suffix and its
// password.
std::string RandomHex(int n) {
    std::random_device random;
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0123456789abcdef"[random() % 16];
    return s;
}

struct Figures {
    double p10, median, p90; // ms
};

// Times one kind of call by itself, where MeasureInTurns interleaves several. The untimed calls
// come first: 300 calls are preceded by 300 / 10 + 1 = 31, and the + 1 keeps at least one warm-up
// when fewer than 10 calls are asked for.
template <class Call> Figures Measure(int calls, Call&& call) {
    for (int i = 0; i < calls / 10 + 1; ++i)
        call(); // warm-up: prepared statements, connection
    std::vector<double> ms;
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // Indexes the sorted samples, so the sort above must come first. The position is cut down, not
    // interpolated: for 300 samples 0.1 gives 29.9 and so index 29, 0.5 gives index 149 and 0.9
    // gives index 269.
    auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    return {at(0.1), at(0.5), at(0.9)};
}

// The calls of `calls` measured in turns (one of each, then again), so that the figures compare
// calls made under the same conditions of the machine: a busy second slows all of them alike.
template <class... Call> std::vector<Figures> MeasureInTurns(int calls, Call&&... call) {
    for (int i = 0; i < calls / 10 + 1; ++i)
        (call(), ...); // warm-up: prepared statements, connection
    // One list of samples per callable, in the order of the arguments. The result keeps that
    // order, and main relies on it when it picks the figures by index.
    std::vector<std::vector<double>> ms(sizeof...(Call));
    for (int i = 0; i < calls; ++i) {
        // Starts again at 0 in each round. The comma fold below runs left to right, so the first
        // callable's time lands in ms[0], the second's in ms[1], and so on.
        std::size_t which = 0;
        auto time = [&](auto& c) {
            const auto start = Clock::now();
            c();
            ms[which++].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        (time(call), ...);
    }
    std::vector<Figures> figures;
    // The lists are sorted only now, after the last timed call, so sorting takes no part in the
    // measured spans.
    for (auto& m : ms) {
        std::sort(m.begin(), m.end());
        auto at = [&](double q) { return m[static_cast<std::size_t>(q * (m.size() - 1))]; };
        figures.push_back({at(0.1), at(0.5), at(0.9)});
    }
    return figures;
}

// Copies of the plan's first service under new item numbers until the plan holds `count`.
void FillPlan(const std::string& db, const std::vector<Variant>& key, int count) {
    auto session = appserver::OpenSession(appserver::ParseDb(db));
    const std::string where = "CDFILIAL = :f AND CDCIA = :c AND NRVOO = :n AND CDTRECHO = :t AND "
                              "DTHRPLAVOOPV = :d";
    // The same condition as `where` under other parameter names, because the INSERT below holds
    // the plan key twice: once for the outer SELECT and once for the subquery.
    const std::string where2 = "CDFILIAL = :f2 AND CDCIA = :c2 AND NRVOO = :n2 AND CDTRECHO = :t2 "
                               "AND DTHRPLAVOOPV = :d2";
    const int have = static_cast<int>(
        appserver::QueryValue(*session, "SELECT COUNT(*) FROM SERVPLANO WHERE " + where, key,
                              FieldKind::Integer)
            .AsInteger());
    // New items are numbered from 1000. A plan that has 3 services and must hold 50 gets 47
    // copies, items 1000 to 1046. A plan that already has `count` or more gets none.
    for (int item = 1000; item < 1000 + count - have; ++item) {
        // The values carry no names, so their order must follow the placeholders in the statement:
        // the item, the key for `where`, then the key again for `where2`.
        std::vector<Variant> params = {item};
        params.insert(params.end(), key.begin(), key.end());
        params.insert(params.end(), key.begin(), key.end());
        // Copies the service with the plan's lowest item number and changes two columns: the item
        // number and IDSITSERSP, which is set to '1'. A plan without services gives the SELECT no
        // row, so nothing is inserted, and the count check in main then ends the run.
        appserver::Exec(
            *session,
            "INSERT INTO SERVPLANO (NRITEMPLANSP, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, IDTIPSCBOSP, QTSESBYPRSP, "
            "QTSESOLICSP, QTSERFATSP, QTCORTSERVSP, QTSERVFIXSP, VRPRURESESP, VRPRUDOLSESP, "
            "VRPRUSBYSP, IDTPPRECO, CDUSRRESPSP, DTHRINCSESP) SELECT :i, CDFILIAL, CDCIA, NRVOO, "
            "CDTRECHO, DTHRPLAVOOPV, CDCLASSE, CDCICLO, CDSERVICO, '1', QTATUAPRODSP, "
            "IDTIPSCBOSP, QTSESBYPRSP, QTSESOLICSP, QTSERFATSP, QTCORTSERVSP, QTSERVFIXSP, "
            "VRPRURESESP, VRPRUDOLSESP, VRPRUSBYSP, IDTPPRECO, CDUSRRESPSP, DTHRINCSESP FROM "
            "SERVPLANO WHERE " +
                where + " AND NRITEMPLANSP = (SELECT MIN(NRITEMPLANSP) FROM SERVPLANO WHERE " +
                where2 + ")",
            params);
    }
}

} // namespace

int main(int argc, char** argv) {
    int calls = 300;
    // Arguments are read as name and value pairs. A name without a value after it is not looked
    // at, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--calls")
            calls = std::stoi(argv[i + 1]);
    // The random suffix keeps runs made at the same time out of each other's database and log.
    const fs::path dir = fs::temp_directory_path() / ("ate_bench_services_" + RandomHex(8));
    fs::create_directories(dir);
    const std::string db = "sqlite:" + (dir / "ate.db").string();
    int rc = 0;
    try {
        const std::string password = RandomHex(24);
        const TDateTime today = Date();
        appserver::CreateDatabase(db);
        appserver::LoadDemoData(db, password, today);
        appserver::ServerOptions options;
        options.db = db;
        options.threads = 2;
        options.logger =
            spdlog::basic_logger_mt("ate-appserver-services", (dir / "server.log").string());
        appserver::AppServer server(options);
        server.Start();
        TNetConnection net;
        net.SetHost(server.Host());
        net.SetPort(server.Port());
        net.Connect();
        net.OpenSession(appserver::DemoOperators().front(), password, "0001");

        std::printf("| services | GetServPlano | SetServPlano (1 changed) | ratio | "
                    "SetServPlano (no change) | CalculaQuantidades |\n"
                    "|---|---|---|---|---|---|\n");
        int day = 0;
        // `day` moves on with each size, so 50 services go into today's plan and 200 into
        // tomorrow's. The second plan therefore starts from its own services, not from the copies
        // made for the first.
        for (int count : {50, 200}) {
            const std::vector<Variant> key = {"0001", "0001", "3150", "01",
                                              Variant::FromDateTime(today + day++)};
            FillPlan(db, key, count);
            // Builds a new list per call, because the two posts append their further arguments to
            // it after the five key values.
            auto args = [&] {
                std::vector<TCallArg> a;
                for (const Variant& v : key)
                    a.emplace_back(v);
                return a;
            };
            auto readCall = [&] { net.Call("GetServPlano", args()); };

            // Read once outside the timing, to check that the plan has the size the table row will
            // claim and to give the first post its original values.
            DataPacket services = net.Call("GetServPlano", args()).AsPacket();
            if (services.rows.size() != static_cast<std::size_t>(count))
                throw std::runtime_error("the plan holds " + std::to_string(services.rows.size()) +
                                         " services, not " + std::to_string(count));
            // Field positions come from the contract and are used directly on the answer's rows,
            // so the answer must keep the contract's field order.
            const std::size_t requested = contract::ServPlano.At("QTSESOLICSP");
            const std::size_t item = contract::ServPlano.At("NRITEMPLANSP");
            // The service to change is remembered by item number, not by position or pointer,
            // since `services` is replaced after each post. With 50 rows it is the one at index
            // 25.
            const double middleItem =
                services.rows[services.rows.size() / 2].values[item].AsDouble();
            // The timed span covers more than the round trip: finding the row, building the delta
            // and taking the packet out of the answer fall inside it too.
            auto postCall = [&] {
                PacketRow* row = nullptr;
                for (PacketRow& r : services.rows)
                    if (r.values[item].AsDouble() == middleItem)
                        row = &r;
                DataPacket delta;
                delta.fields = services.fields;
                delta.isDelta = true;
                // Both sets of values start equal, the new ones first and the original ones
                // second. Only the new set is altered below, so the delta differs in one field.
                PacketRow changed{RowStatus::Modified, row->values, row->values};
                // A null quantity counts as 0. Adding 1 to the latest value makes each post a real
                // change: 300 calls and their 31 warm-ups raise the quantity by 331.
                const double now =
                    changed.values[requested].IsNull() ? 0 : changed.values[requested].AsDouble();
                changed.values[requested] = now + 1;
                delta.rows.push_back(std::move(changed));
                std::vector<TCallArg> a = args();
                for (Variant v : {Variant("1"), Variant(""), Variant(), Variant(""), Variant("")})
                    a.emplace_back(v);
                a.emplace_back(Variant(std::move(delta)));
                // The reloaded services take the place of the old ones, so the next delta carries
                // the values this write left as its originals and counts on from them.
                const Variant answer = net.Call("SetServPlano", a);
                services = answer[0].AsPacket();
            };
            // The same write call without a change: the reload and the stored answer alone.
            auto unchangedCall = [&] {
                // Same arguments as the post above, but with a null in the place of the delta.
                std::vector<TCallArg> a = args();
                for (Variant v :
                     {Variant("1"), Variant(""), Variant(), Variant(""), Variant(""), Variant()})
                    a.emplace_back(v);
                net.Call("SetServPlano", a);
            };
            const std::vector<Figures> turns =
                MeasureInTurns(calls, readCall, postCall, unchangedCall);
            const Figures &read = turns[0], &post = turns[1], &unchanged = turns[2];
            const auto& first = services.rows.front().values;
            // A null field becomes an empty string, so the three codes can be passed as text
            // arguments below.
            auto text = [&first](const char* f) {
                const Variant& v = first[contract::ServPlano.At(f)];
                return v.IsNull() ? std::string() : v.AsString();
            };
            const std::string service = text("CDSERVICO"), cls = text("CDCLASSE"),
                              cycle = text("CDCICLO");
            // Measured after the turns and alone, so its figures don't share the conditions of the
            // other three as closely as those share them with one another.
            const Figures calc = Measure(calls, [&] {
                net.Call("CalculaQuantidades", {"0001", "0001", "3150", "01", service, cls, cycle,
                                                150.0, "2", 0.0, 10.0, 0.0, 0.0});
            });
            auto show = [](const Figures& f) {
                char text[96];
                std::snprintf(text, sizeof text, "%.2f ms (%.2f–%.2f)", f.median, f.p10, f.p90);
                return std::string(text);
            };
            // The ratio divides the medians: a post of 6 ms against a read of 2 ms prints 3.00×.
            std::printf("| %d | %s | %s | %.2f× | %s | %s |\n", count, show(read).c_str(),
                        show(post).c_str(), post.median / read.median, show(unchanged).c_str(),
                        show(calc).c_str());
        }
        // The server is stopped before the directory with its database and log is removed.
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_services: %s\n", e.what());
        rc = 1;
    }
    // With an error code, remove_all reports a failure instead of throwing, so a file that can't
    // be deleted doesn't change the result of the run.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return rc;
}
