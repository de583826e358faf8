/*
 * Builds a list of plans by walking days, airlines, flights and segments through server calls,
 * then draws from it at random. Discover has to run before Pick. It appends to the list, so one
 * catalog can hold several branches, and Pick filters by branch on each draw.
 */
#include "bench/load/plans.h"

#include "contract/packets.h"
#include "module/server/net_connection.h"
#include "platform/data/exceptions.h"

namespace load {

namespace {
// The column comes from the contract, not from the packet's own fields, so the packet's values
// must be in the contract's order. A null becomes an empty string; a missing row or column throws
// from at().
std::string Text(const DataPacket& p, std::size_t row, const contract::Packet& c,
                 const char* field) {
    const Variant& v = p.rows.at(row).values.at(c.At(field));
    return v.IsNull() ? std::string() : v.AsString();
}
} // namespace

std::vector<Variant> Plan::Key() const {
    return {branch, airline, flight, segment, Variant::FromDateTime(day)};
}

std::string PlanText(const std::string& branch, const std::string& airline,
                     const std::string& flight, const std::string& segment, const Variant& day) {
    return branch + "/" + airline + "/" + flight + "/" + segment + "/" + day.AsString();
}

void PlanCatalog::Discover(TNetConnection& net, const std::string& branch, TDateTime today,
                           int days, int popular) {
    // Counted per call, so each branch discovered gets popular plans of its own.
    int popularFound = 0;
    for (int d = 0; d < days; ++d) {
        const Variant day = Variant::FromDateTime(today + d);
        const DataPacket airlines = net.Call("GetCompanhia", {"T", branch, day}).AsPacket();
        for (std::size_t a = 0; a < airlines.rows.size(); ++a) {
            const std::string cia = Text(airlines, a, contract::Companhia, "CDCIA");
            const DataPacket flights =
                net.Call("GetVoo", {branch, cia, "todosvoos", day}).AsPacket();
            for (std::size_t f = 0; f < flights.rows.size(); ++f) {
                const std::string voo = Text(flights, f, contract::Voo, "NRVOO");
                const DataPacket segments =
                    net.Call("GetVooTrecho", {branch, cia, voo, day}).AsPacket();
                for (std::size_t s = 0; s < segments.rows.size(); ++s) {
                    Plan p;
                    p.branch = branch;
                    p.airline = cia;
                    p.flight = voo;
                    p.segment = Text(segments, s, contract::VooTrecho, "CDTRECHO");
                    p.day = today + d;
                    p.text = PlanText(branch, cia, voo, p.segment, day);
                    p.writable = Text(segments, s, contract::VooTrecho, "IDSITABASPV") == "1";
                    // The first ones in the server's order are taken, not random ones. With fewer
                    // writable plans today than `popular`, all of them are popular.
                    if (p.writable && d == 0 && popularFound < popular) {
                        p.popular = true;
                        ++popularFound;
                    }
                    plans_.push_back(std::move(p));
                }
            }
        }
    }
}

// The reference points into plans_, so a later Discover, which may move the vector's storage, can
// leave it dangling.
const Plan& PlanCatalog::Pick(std::mt19937_64& rng, const std::string& branch,
                              double popularShare) const {
    std::vector<const Plan*> popular, any;
    for (const Plan& p : plans_) {
        if (p.branch != branch || !p.writable)
            continue;
        any.push_back(&p);
        if (p.popular)
            popular.push_back(&p);
    }
    // Without this check from.size() - 1 below would wrap round to a huge index.
    if (any.empty())
        throw Exception("No plan the operators could change at branch " + branch + ".");
    // `any` holds the popular plans too, so their real share is above popularShare: with 0.3, and
    // 3 popular among 30 writable plans, it is 0.3 + 0.7 * 3/30 = 0.37. With no popular plan the
    // first draw is skipped.
    const auto& from =
        !popular.empty() && std::uniform_real_distribution<>(0, 1)(rng) < popularShare ? popular
                                                                                       : any;
    return *from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

} // namespace load
