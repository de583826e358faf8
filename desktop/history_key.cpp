/*
 * Supplies the history window with plan keys and registered names. OpenPlanScreenKey reads the
 * controls of an open form by component name and prefers the key carried by the chosen segment
 * over the typed header. The three Registered functions each open a short-lived query with bound
 * parameters and report no match as an empty string, nullopt or an empty vector.
 * RegisteredSegments needs the airline's code, so RegisteredAirline has to translate the typed
 * abbreviation first.
 */
#include "desktop/history_key.h"

#include "contract/queries.h"

#include "module/host/date_edit.h"
#include "module/host/query/adoibquery.h"
#include "module/vootrecho.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"

namespace {
// Gives null both when the form has no such component and when it is of another class, so callers
// test one pointer for either case.
template <class T> T* Named(const TForm& form, const char* name) {
    return dynamic_cast<T*>(form.FindComponent(name));
}
} // namespace

std::optional<THistoryKey> OpenPlanScreenKey() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        const TForm& form = *Screen->Forms(i);
        if (form.Name() != "frmAlteraPlano")
            continue;
        // A control that is not found leaves its field at the default, so the key returned may be
        // partial.
        THistoryKey key;
        if (auto* branch = Named<TCustomEdit>(form, "medFilial"))
            key.branch = branch->Text();
        if (auto* date = Named<TDateEditPlus>(form, "depPlanoVoo"))
            key.date = date->Date();
        if (auto* airline = Named<TCustomEdit>(form, "medSgCia"))
            key.airline = airline->Text();
        if (auto* flight = Named<TCustomEdit>(form, "medNrVoo"))
            key.flight = flight->Text();
        // The segment's entry carries the key the screen loads the plan with.
        auto* segments = Named<TComboBox>(form, "cbbTrecho");
        // -1 stands for a missing list as well as for no choice; the range check below turns both
        // away before the item's object is read.
        const int chosen = segments ? segments->ItemIndex() : -1;
        if (chosen >= 0 && chosen < segments->Items().Count())
            if (const auto* segment = segments->Items().ObjectAs<TVOOTRECHO>(chosen)) {
                // Replaces the header's branch and flight. The airline stays the header's
                // abbreviation, which is what the history window looks up.
                key.branch = segment->CDFILIAL;
                key.flight = segment->NRVOO;
                key.segment = segment->CDTRECHO;
                // A zero date means the segment brings none, and the header's date stands.
                if (segment->DTHRPLAVOOPV != 0)
                    key.date = segment->DTHRPLAVOOPV;
            }
        return key;
    }
    return std::nullopt;
}

std::string RegisteredBranchName(const std::string& branch) {
    TADOIBQuery query(nullptr, "qryHistFilial");
    query.SQL.Add(contract::HistFilialStatement.text);
    query.ParamByName("P_CDFILIAL").SetAsString(branch);
    query.Open();
    return query.IsEmpty() ? std::string() : query.FieldByName("NMFILIAL").AsString();
}

// The abbreviation is bound as given; the history window trims it and makes it upper case
// beforehand.
std::optional<TRegisteredAirline> RegisteredAirline(const std::string& abbreviation) {
    TADOIBQuery query(nullptr, "qryHistCia");
    query.SQL.Add(contract::HistCiaStatement.text);
    query.ParamByName("P_SGCIA").SetAsString(abbreviation);
    query.Open();
    if (query.IsEmpty())
        return std::nullopt;
    return TRegisteredAirline{query.FieldByName("CDCIA").AsString(),
                              query.FieldByName("NMCIA").AsString()};
}

std::vector<TRegisteredSegment> RegisteredSegments(const std::string& branch,
                                                   const std::string& airlineCode,
                                                   const std::string& flight) {
    TADOIBQuery query(nullptr, "qryHistTrecho");
    query.SQL.Add(contract::HistTrechoStatement.text);
    query.ParamByName("P_CDFILIAL").SetAsString(branch);
    query.ParamByName("P_CDCIA").SetAsString(airlineCode);
    query.ParamByName("P_NRVOO").SetAsString(flight);
    query.Open();
    std::vector<TRegisteredSegment> segments;
    // The rows are taken as they come, so their order is the statement's; nothing is sorted here.
    for (query.First(); !query.Eof(); query.Next())
        segments.push_back({query.FieldByName("CDTRECHO").AsString(),
                            query.FieldByName("SGBASEORI").AsString() + " - " +
                                query.FieldByName("SGBASEDES").AsString()});
    return segments;
}
