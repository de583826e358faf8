/*
 * Plays one operator at the screen: he logs in, opens a plan, takes a few steps with pauses
 * between them, and goes on to another plan until the stop time. The forecast, services and flight
 * data last read are kept as the screen's state, and each change is built from those rows, so a
 * row that another operator has changed since is met as a real conflict. Requests after login go
 * through one method that times them and sorts the outcome, and each write sent leaves a ledger
 * record. The results belong to the operator's own thread and are read once Run has returned.
 */
#include "bench/load/operator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "contract/packets.h"
#include "contract/services.h"

namespace load {

namespace {

// Limits the different texts kept per operator, so a run that fails in many ways does not collect
// texts without end.
const std::size_t maxErrorTexts = 8;

// The column position comes from the contract's packet, not from the fields the answer carries, so
// the answer's columns must stand in the contract's order. The row has to exist.
const Variant& At(const DataPacket& p, std::size_t row, const contract::Packet& c,
                  const char* field) {
    return p.rows.at(row).values.at(c.At(field));
}
// Null reads as empty text here and as 0 in Num, so the comparisons in the steps need no null test
// of their own.
std::string Str(const Variant& v) {
    return v.IsNull() ? std::string() : v.AsString();
}
double Num(const Variant& v) {
    return v.IsNull() ? 0 : v.AsDouble();
}

// The beginning by which Call tells a failure of the database from a refusal by the plan's rules;
// both arrive with status 200.
const std::string dbFailure = "ORA-20001: Erro do banco de dados: ";

// A refusal because another operator got there first: a row changed or deleted since it was
// read, or the item number of a new service that another operator's insert took.
bool IsConflict(const std::string& message) {
    // The taken item number is worded by the database: PostgreSQL names the key constraint, SQLite
    // the table and its columns. Both count only behind the database failure prefix.
    return message.find("por outro usuário") != std::string::npos ||
           (message.rfind(dbFailure, 0) == 0 &&
            (message.find("\"servplano_pkey\"") != std::string::npos ||
             message.find("UNIQUE constraint failed: SERVPLANO.") != std::string::npos));
}

// The row as read, sent back modified.
DataPacket Modified(const DataPacket& from, std::size_t row, std::vector<Variant> values) {
    DataPacket delta;
    delta.fields = from.fields;
    delta.isDelta = true;
    // Carries the new values and, beside them, the row as it was read. Callers therefore change a
    // copy and leave the cached packet alone until the call is over.
    delta.rows.push_back({RowStatus::Modified, std::move(values), from.rows.at(row).values});
    return delta;
}

// "HHMM" moved by `minutes` within the day.
std::string MoveTime(const std::string& hhmm, int minutes) {
    // A time that does not have four characters counts as 07:00, so an empty one moved by 15
    // minutes becomes "0715".
    int h = 7, m = 0;
    if (hhmm.size() == 4)
        std::sscanf(hhmm.c_str(), "%2d%2d", &h, &m);
    // The remainder of a negative number is negative in C++, hence the second step: "0010" moved
    // by -30 gives -20, then 1420, which is "2340".
    int total = ((h * 60 + m + minutes) % 1440 + 1440) % 1440;
    char out[8];
    std::snprintf(out, sizeof out, "%02d%02d", total / 60, total % 60);
    return out;
}

} // namespace

// The seed is read from s_, as setup has been moved from by then; this needs s_ to be declared
// before rng_ in the class, because members are initialized in that order.
SimulatedOperator::SimulatedOperator(OperatorSetup setup) : s_(std::move(setup)), rng_(s_.seed) {
    net_.SetHost(s_.host);
    net_.SetTimeout(std::chrono::milliseconds(15000));
    // Far shorter than the time allowed for an answer, so a host that cannot be reached holds the
    // operator up for about a second and not for fifteen.
    net_.SetConnectTimeout(std::chrono::milliseconds(1000));
}

// The start belongs to the measured time and the stop does not.
bool SimulatedOperator::Measuring() const {
    const auto now = Clock::now();
    return now >= s_.measureFrom && now < s_.stopAt;
}

// Keeps the first line of a message, cut to 200 bytes, and counts how often it came. Once the
// limit of different texts is reached, new ones are dropped while known ones go on counting.
void SimulatedOperator::Note(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200)
        line.resize(200);
    if (errorTexts.size() < maxErrorTexts || errorTexts.count(line))
        ++errorTexts[line];
}

// Sends one request and turns the answer or the exception into a Result, so the steps need no
// handling of their own. `kind` is the name the figures are kept under, `method` the one that is
// called. `answer` is filled on Ok only and may be null.
SimulatedOperator::Result SimulatedOperator::Call(const std::string& kind,
                                                  const std::string& method,
                                                  const std::vector<TCallArg>& args, bool write,
                                                  Variant* answer) {
    // Decided when the call starts: one that begins just before the stop time and ends after it is
    // still recorded.
    const bool measured = Measuring();
    const auto start = Clock::now();
    // A call started 3.7 s into the measured time belongs to second 3. Before that time the number
    // is of no use, and it is not recorded.
    const int second =
        static_cast<int>(std::chrono::duration<double>(start - s_.measureFrom).count());
    try {
        Variant result = net_.Call(method, args);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (measured)
            latencies.Record(kind, write, ms, second);
        if (answer)
            *answer = std::move(result);
        return Result::Ok;
    } catch (const EServerError& e) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Has to come before the test for a database failure, since a taken item number carries
        // that prefix too and would otherwise count as an error. The conflict was answered, so its
        // time is recorded as well.
        if (e.Status() == 200 && IsConflict(e.what())) {
            if (measured) {
                latencies.Record(kind, write, ms, second);
                latencies.Conflict(kind);
            }
            return Result::Conflict;
        }
        // Errors and their texts are counted outside the measured time too, unlike the latencies,
        // so trouble during the ramp shows in the report.
        if (e.Status() == 200 && std::string(e.what()).rfind(dbFailure, 0) == 0) {
            latencies.Error(kind, write);
            Note(kind + ": " + e.what());
            return Result::DbError;
        }
        if (e.Status() == 200) {
            // A refusal of the plan's rules is an answer, not a failure: counted apart.
            if (measured)
                latencies.Record(kind, write, ms, second);
            ++ruleRefusals;
            Note(kind + ": refused: " + e.what());
            return Result::Refused;
        }
        // With another status the request may or may not have been carried out; Record turns this
        // result into an unknown outcome.
        latencies.Error(kind, write);
        Note(kind + ": " + std::to_string(e.Status()) + " " + e.what());
        return Result::Failed;
    } catch (const std::exception& e) {
        latencies.Error(kind, write);
        Note(kind + ": " + e.what());
        // A failed connection is opened again by the next call.
        return Result::Failed;
    }
}

void SimulatedOperator::Think() {
    // Pauses vary around the mean but stay within a tenth and five times of it: for a think time
    // of 2 s, between 0.2 and 10 s. The think time must be above zero, as it is divided by.
    std::exponential_distribution<> wait(1.0 / s_.think);
    const double seconds = std::clamp(wait(rng_), 0.1 * s_.think, 5 * s_.think);
    // The pause is cut short at the stop time, so the thread can end without sleeping past it.
    const auto until = std::min(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds)),
                                s_.stopAt);
    std::this_thread::sleep_until(until);
}

std::string SimulatedOperator::NewTag() {
    // Unique in the run, because the operator's code and his own counter are both in it: "carga
    // LD0007-3" is his third tag. The end check finds a write by this remark, so a tag must not be
    // used again.
    return "carga " + s_.code + "-" + std::to_string(++tagSeq_);
}

std::vector<TCallArg> SimulatedOperator::KeyArgs(const Plan& plan) const {
    std::vector<TCallArg> args;
    for (const Variant& v : plan.Key())
        args.emplace_back(v);
    return args;
}

// Puts together the arguments of SetServPlano in their fixed order: the plan's key, five values of
// the flight data, and the changed rows last.
std::vector<TCallArg> SimulatedOperator::ServPlanoArgs(const Plan& plan, DataPacket delta) const {
    std::vector<TCallArg> args = KeyArgs(plan);
    // These values stand in when the flight data could not be read, so the write can still be
    // sent.
    Variant situation = "1", takeoff, equipment, prefix;
    if (!flight_.rows.empty()) {
        situation = At(flight_, 0, contract::PlanoVoo, "IDSITABASPV");
        takeoff = At(flight_, 0, contract::PlanoVoo, "DTHRABASTPV");
        equipment = At(flight_, 0, contract::PlanoVoo, "CDEQUIP");
        prefix = At(flight_, 0, contract::PlanoVoo, "SGPREFIXO");
    }
    for (const Variant& v : {situation, Variant(""), takeoff, equipment, prefix})
        args.emplace_back(v);
    args.emplace_back(Variant(std::move(delta)));
    return args;
}

// Starts the ledger record of a write; the caller adds the tag, or the class and its passengers,
// which the end check needs to find it.
WriteRecord SimulatedOperator::Record(const Plan& plan, const char* method, Result r) const {
    WriteRecord w;
    w.operatorCode = s_.code;
    w.method = method;
    w.plan = plan.text;
    // A conflict, a database error and a rule refusal are all answers that say the write was not
    // done, so the store must not hold it. Only a call without such an answer leaves the outcome
    // open.
    w.outcome = r == Result::Ok       ? WriteOutcome::Accepted
                : r == Result::Failed ? WriteOutcome::Unknown
                                      : WriteOutcome::Refused;
    return w;
}

// The body of the operator's thread. An operator who cannot log in returns without having sent a
// write, and his failed attempts stay in the figures.
void SimulatedOperator::Run() {
    std::this_thread::sleep_until(s_.loginAt);
    for (int attempt = 0;; ++attempt) {
        try {
            net_.Connect();
            net_.OpenSession(s_.code, s_.password, s_.branch);
            break;
        } catch (const std::exception& e) {
            ++loginFailures;
            Note(std::string("login: ") + e.what());
            // Allows 21 attempts with pauses growing from 200 ms to 4 s, 42 s of waiting in all,
            // unless the stop time comes first.
            if (attempt >= 20 || Clock::now() >= s_.stopAt)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * (attempt + 1)));
        }
    }
    std::uniform_int_distribution<int> actions(3, 6);
    while (Clock::now() < s_.stopAt) {
        const Plan& plan = s_.plans->Pick(rng_, s_.branch, s_.popularShare);
        OpenDay(plan);
        Think();
        OpenPlan(plan);
        // The time is tested again after the pause, which may have lasted until the stop, so that
        // no new step begins after it.
        for (int n = actions(rng_); n > 0 && Clock::now() < s_.stopAt; --n) {
            Think();
            if (Clock::now() < s_.stopAt)
                Act(plan);
        }
        Think();
    }
}

// The day's flights list: the airlines, the airline's flights and the flight's segments.
void SimulatedOperator::OpenDay(const Plan& plan) {
    const Variant day = Variant::FromDateTime(plan.day);
    // The answers are dropped: the plan has already been picked, and these calls are made for the
    // load and their times.
    Call("GetCompanhia", "GetCompanhia", {"T", plan.branch, day}, false, nullptr);
    Call("GetVoo", "GetVoo", {plan.branch, plan.airline, "todosvoos", day}, false, nullptr);
    Call("GetVooTrecho", "GetVooTrecho", {plan.branch, plan.airline, plan.flight, day}, false,
         nullptr);
}

// The screen on a plan: the branch's parameters, forecast and flight data, then the services.
void SimulatedOperator::OpenPlan(const Plan& plan) {
    // Without this, a failed read would leave the rows of the plan before on the screen, and the
    // next change would send them back under this plan.
    forecast_ = services_ = flight_ = DataPacket{};
    Call("GetParamComis", "GetParamComis", {plan.branch}, false, nullptr);
    Variant both;
    // One call answers with two packets, the forecast first and the flight data second.
    if (Call("GetDados", "GetDados", KeyArgs(plan), false, &both) == Result::Ok) {
        forecast_ = both[0].AsPacket();
        flight_ = both[1].AsPacket();
    }
    ReadServices(plan);
}

void SimulatedOperator::Act(const Plan& plan) {
    // Weights of the steps: reads, then the changes; a class cancelled now and then.
    static const double weights[] = {14, 14, 10, 20, 8, 20, 12, 0.3};
    // The position of a weight is the case number below, so the two must be changed together. The
    // weights add up to 98.3: a class is cancelled about once in 328 steps, and 38 of the 98.3 are
    // plain reads.
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    switch (pick(rng_)) {
    case 0:
        return ReadForecast(plan);
    case 1:
        return ReadServices(plan);
    case 2:
        return ReadFlight(plan);
    case 3:
        return ChangePassengers(plan);
    case 4:
        return AddService(plan);
    case 5:
        return AlterService(plan);
    case 6:
        return ChangeTime(plan);
    default:
        return CancelClass(plan);
    }
}

void SimulatedOperator::ReadForecast(const Plan& plan) {
    Variant answer;
    // When the read fails, the rows from before stay, and the next change is built from them; the
    // other two reads do the same.
    if (Call("GetPrevisaoPax", "GetPrevisaoPax", KeyArgs(plan), false, &answer) == Result::Ok)
        forecast_ = answer.AsPacket();
}

void SimulatedOperator::ReadServices(const Plan& plan) {
    Variant answer;
    if (Call("GetServPlano", "GetServPlano", KeyArgs(plan), false, &answer) == Result::Ok)
        services_ = answer.AsPacket();
}

void SimulatedOperator::ReadFlight(const Plan& plan) {
    Variant answer;
    if (Call("GetPlanoVoo", "GetPlanoVoo", KeyArgs(plan), false, &answer) == Result::Ok)
        flight_ = answer.AsPacket();
}

// The passengers of a cabin class a few up or down; the screen then reads the forecast and the
// services again (their quantities follow the passengers).
void SimulatedOperator::ChangePassengers(const Plan& plan) {
    using contract::PrevisaoPax;
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < forecast_.rows.size(); ++r) {
        const std::string kind = Str(At(forecast_, r, PrevisaoPax, "IDCLASSE"));
        if ((kind == "1" || kind == "4") && Num(At(forecast_, r, PrevisaoPax, "QTTOTPAXAT")) > 5)
            rows.push_back(r);
    }
    // With no class to change, the step becomes a read, so it still puts a call on the servers.
    if (rows.empty())
        return ReadForecast(plan);
    const std::size_t r =
        rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng_)];
    std::vector<Variant> values = forecast_.rows[r].values;
    const double now = Num(values[PrevisaoPax.At("QTTOTPAXAT")]);
    int step = std::uniform_int_distribution<int>(1, 3)(rng_);
    // Keeps the number within bounds over many changes: above 150 it only falls, up to 8 it only
    // rises, and between them either way is equally likely. From 9 the largest step down leaves 6,
    // still enough to be picked again.
    if (now > 150 || (now > 8 && std::uniform_int_distribution<int>(0, 1)(rng_)))
        step = -step;
    values[PrevisaoPax.At("QTTOTPAXAT")] = now + step;
    // Filled in before the call, because the values are moved into it; the outcome set here is a
    // placeholder that is replaced once the answer is known. The class and the passengers identify
    // this write, which carries no tag.
    WriteRecord w = Record(plan, "SetPrevisaoPax", Result::Ok);
    w.cls = Str(values[PrevisaoPax.At("CDCLASSE")]);
    w.passengers = now + step;
    const Result res =
        Call("SetPrevisaoPax", "SetPrevisaoPax",
             {Variant(Modified(forecast_, r, std::move(values))), "", s_.code}, true, nullptr);
    w.outcome = Record(plan, "SetPrevisaoPax", res).outcome;
    ledger.push_back(std::move(w));
    ReadForecast(plan);
    ReadServices(plan);
}

// A service of the catalog for a class: the next item number, the catalog, the quantities for
// the class's passengers, then the post.
void SimulatedOperator::AddService(const Plan& plan) {
    using contract::PesqCadServico;
    using contract::PrevisaoPax;
    // The steps before the post are reads, and if one of them fails the method returns with
    // nothing written and nothing in the ledger.
    Variant top, catalog, quantities;
    if (Call("GetGerCodigo", "GetGerCodigo", KeyArgs(plan), false, &top) != Result::Ok)
        return;
    const Variant day = Variant::FromDateTime(plan.day);
    if (Call("GetPesqCadServ", "GetPesqCadServ",
             {plan.airline, "", "", plan.branch, day, plan.flight, plan.segment}, false,
             &catalog) != Result::Ok)
        return;
    const DataPacket& offer = catalog.AsPacket();
    // A priced service of a cabin class with passengers.
    std::vector<std::pair<std::size_t, std::size_t>> choices; // catalog row, forecast row
    for (std::size_t c = 0; c < offer.rows.size(); ++c) {
        // A service refused to this operator before is not offered again, on any plan, or he would
        // spend his steps on the same refusal.
        if (Num(At(offer, c, PesqCadServico, "VRPRESERV")) <= 0 ||
            std::find(refusedServices_.begin(), refusedServices_.end(),
                      Str(At(offer, c, PesqCadServico, "CDSERVICO"))) != refusedServices_.end())
            continue;
        const std::string cls = Str(At(offer, c, PesqCadServico, "CDCLASSE"));
        // Matches the service to the forecast by class, and keeps both row numbers because the
        // passengers are needed for the quantities.
        for (std::size_t f = 0; f < forecast_.rows.size(); ++f)
            if (Str(At(forecast_, f, PrevisaoPax, "CDCLASSE")) == cls &&
                Str(At(forecast_, f, PrevisaoPax, "IDCLASSE")) == "1" &&
                Num(At(forecast_, f, PrevisaoPax, "QTTOTPAXAT")) > 0)
                choices.emplace_back(c, f);
    }
    if (choices.empty())
        return;
    const auto [c, f] =
        choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_)];
    const std::string service = Str(At(offer, c, PesqCadServico, "CDSERVICO"));
    const std::string cls = Str(At(offer, c, PesqCadServico, "CDCLASSE"));
    const std::string cycle = Str(At(offer, c, PesqCadServico, "CDCICLO"));
    const double passengers = Num(At(forecast_, f, PrevisaoPax, "QTTOTPAXAT"));
    if (Call("CalculaQuantidades", "CalculaQuantidades",
             {plan.branch, plan.airline, plan.flight, plan.segment, service, cls, cycle, passengers,
              "1", 0.0, 0.0, 0.0, 0.0},
             false, &quantities) != Result::Ok)
        return;
    const DataPacket& q = quantities.AsPacket();
    if (q.rows.empty())
        return;
    // The number after the highest one in use, or 1 when the answer is empty or null. Another
    // operator can read the same number before this insert arrives; the later insert then fails on
    // the key and counts as a conflict.
    const double item =
        Num(top.AsPacket().rows.empty() ? Variant() : top.AsPacket().rows[0].values[0]) + 1;
    const double requested = Num(At(q, 0, contract::CalculaQuant, "QTSESOLICSP"));
    const double standby = Num(At(q, 0, contract::CalculaQuant, "QTSESBYPRSP"));

    using contract::ServPlano;
    std::vector<Variant> v(ServPlano.fields.size());
    // Places each value by its field name in a row as wide as the contract. With 100 requested and
    // 5 on standby, the quantity billed is 100 and the current one 105.
    auto set = [&](const char* field, Variant value) { v[ServPlano.At(field)] = std::move(value); };
    set("CDFILIAL", plan.branch);
    set("CDCIA", plan.airline);
    set("NRVOO", plan.flight);
    set("CDTRECHO", plan.segment);
    set("DTHRPLAVOOPV", day);
    set("NRITEMPLANSP", item);
    set("CDSERVICO", service);
    set("CDCLASSE", cls);
    set("CDCICLO", cycle);
    set("IDSITSERSP", "1");
    set("IDTIPSCBOSP", "1");
    set("QTSESOLICSP", requested);
    set("QTSESBYPRSP", standby);
    set("QTSERVFIXSP", 0.0);
    set("QTCORTSERVSP", 0.0);
    set("QTSERFATSP", requested);
    set("QTATUAPRODSP", requested + standby);
    set("VRPRURESESP", 0.0);
    set("VRPRUDOLSESP", 0.0);
    const std::string tag = NewTag();
    set("TXOBSUSRSP", tag);
    DataPacket delta;
    // Uses the field list that came with the services, or the contract's own when none have been
    // read; the values follow the contract's order in both cases.
    delta.fields = services_.fields.empty() ? ServPlano.Defs() : services_.fields;
    delta.isDelta = true;
    delta.rows.push_back({RowStatus::Inserted, std::move(v), {}});
    Variant answer;
    const Result res = Call("SetServPlano (insert)", "SetServPlano",
                            ServPlanoArgs(plan, std::move(delta)), true, &answer);
    WriteRecord w = Record(plan, "SetServPlano", res);
    w.tag = tag;
    ledger.push_back(std::move(w));
    // Only a refusal by the rules bars the service. After a conflict or a database error it may be
    // tried again.
    if (res == Result::Refused)
        refusedServices_.push_back(service);
    // The answer brings the services and the forecast as they are after the write. Without it the
    // services are read again, so the next change does not start from rows that are out of date.
    if (res == Result::Ok) {
        services_ = answer[0].AsPacket();
        forecast_ = answer[1].AsPacket();
    } else {
        ReadServices(plan);
    }
}

// A pending service's courtesy quantity and remark.
void SimulatedOperator::AlterService(const Plan& plan) {
    using contract::ServPlano;
    // Only rows in situation "1" and without a delivery number can be changed here.
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < services_.rows.size(); ++r)
        if (Str(At(services_, r, ServPlano, "IDSITSERSP")) == "1" &&
            At(services_, r, ServPlano, "NRDELIVERY").IsNull())
            rows.push_back(r);
    if (rows.empty())
        return ReadServices(plan);
    const std::size_t r =
        rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng_)];
    std::vector<Variant> values = services_.rows[r].values;
    const std::string tag = NewTag();
    // The quantity drawn may be the one the row already has; the new tag still makes the row
    // differ, which matters because a write that changes no row leaves no history entry.
    values[ServPlano.At("QTCORTSERVSP")] =
        static_cast<double>(std::uniform_int_distribution<int>(0, 4)(rng_));
    values[ServPlano.At("TXOBSUSRSP")] = tag;
    Variant answer;
    const Result res =
        Call("SetServPlano (change)", "SetServPlano",
             ServPlanoArgs(plan, Modified(services_, r, std::move(values))), true, &answer);
    WriteRecord w = Record(plan, "SetServPlano", res);
    w.tag = tag;
    ledger.push_back(std::move(w));
    if (res == Result::Ok) {
        services_ = answer[0].AsPacket();
        forecast_ = answer[1].AsPacket();
    } else {
        ReadServices(plan);
    }
}

// The take-off time moved and the remark of the flight data; the screen reads them again.
void SimulatedOperator::ChangeTime(const Plan& plan) {
    using contract::PlanoVoo;
    if (flight_.rows.empty())
        return ReadFlight(plan);
    std::vector<Variant> values = flight_.rows[0].values;
    int minutes = std::uniform_int_distribution<int>(-30, 30)(rng_);
    // A move of zero would leave the time as it was, so it becomes five minutes.
    if (minutes == 0)
        minutes = 5;
    values[PlanoVoo.At("HRPREVDECPV")] = MoveTime(Str(values[PlanoVoo.At("HRPREVDECPV")]), minutes);
    const std::string tag = NewTag();
    values[PlanoVoo.At("TXOBSUSRPV")] = tag;
    const Result res = Call("SetPlanoVoo", "SetPlanoVoo",
                            {Variant(Modified(flight_, 0, std::move(values)))}, true, nullptr);
    WriteRecord w = Record(plan, "SetPlanoVoo", res);
    w.tag = tag;
    ledger.push_back(std::move(w));
    // Done after a failure too: the cached row is the one from before the write, and sending it
    // again as the old values could only conflict.
    ReadFlight(plan);
}

// A cabin class whose services are all pending (none issued in a delivery), with no invoice.
void SimulatedOperator::CancelClass(const Plan& plan) {
    using contract::PrevisaoPax;
    using contract::ServPlano;
    std::vector<std::string> classes;
    for (std::size_t f = 0; f < forecast_.rows.size(); ++f) {
        if (Str(At(forecast_, f, PrevisaoPax, "IDCLASSE")) != "1" ||
            Str(At(forecast_, f, PrevisaoPax, "STSERVICO")) == "Ca")
            continue;
        const std::string cls = Str(At(forecast_, f, PrevisaoPax, "CDCLASSE"));
        // A class qualifies with at least one service in situation "1" and none in situation "2"
        // or with a delivery number. A class without services stays out, since nothing in it is
        // pending.
        bool pending = false, issued = false;
        for (std::size_t r = 0; r < services_.rows.size(); ++r) {
            if (Str(At(services_, r, ServPlano, "CDCLASSE")) != cls)
                continue;
            const std::string situation = Str(At(services_, r, ServPlano, "IDSITSERSP"));
            pending = pending || situation == "1";
            issued =
                issued || situation == "2" || !At(services_, r, ServPlano, "NRDELIVERY").IsNull();
        }
        if (pending && !issued)
            classes.push_back(cls);
    }
    if (classes.empty())
        return;
    const std::string cls =
        classes[std::uniform_int_distribution<std::size_t>(0, classes.size() - 1)(rng_)];
    std::vector<TCallArg> guard = KeyArgs(plan);
    guard.emplace_back(cls);
    Variant invoices;
    // The cancellation is sent only when the first value of the answer is "N"; a failed check ends
    // the step as well.
    if (Call("GetVdNFsGeradas", "GetVdNFsGeradas", guard, false, &invoices) != Result::Ok ||
        Str(invoices[0]) != "N")
        return;
    Variant answer;
    const Result res = Call("CancelClasseServPlano", "CancelClasseServPlano",
                            {plan.branch, plan.airline, plan.flight, plan.segment, cls,
                             Variant::FromDateTime(plan.day)},
                            true, &answer);
    // No tag goes with this write, as it sends no remark. Another operator may have cancelled the
    // class since it was read, which the end check counts apart.
    ledger.push_back(Record(plan, "CancelClasseServPlano", res));
    // Here the answer is the forecast packet itself, not a list of two, so the services have to be
    // read separately.
    if (res == Result::Ok)
        forecast_ = answer.AsPacket();
    ReadServices(plan);
}

} // namespace load
