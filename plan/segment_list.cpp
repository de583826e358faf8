// The segment list: one entry per segment of the flight, each carrying the segment's key.
#include <memory>

#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/field.h"

namespace {
std::string Route(const TClientDataSet& cds) {
    return cds.FieldByName("SGBASEORI").AsString() + " - " +
           cds.FieldByName("SGBASEDES").AsString();
}
} // namespace

// Rebuilds the list from the rows of the set just opened; the loop leaves the set at its end, and
// the first entry, if any, is selected.
void TPlanRoom::cdsVooTrechoAfterOpen(TClientDataSet& cds) {
    cbbTrecho->Items().Clear();
    cds.First();
    while (!cds.Eof()) {
        // A new object on every pass gives each entry its own key; refilling one object would
        // overwrite the key of the entries added before.
        objVooTrecho = std::make_shared<TVOOTRECHO>();
        objVooTrecho->CDFILIAL = cds.FieldByName("CDFILIAL").AsString();
        objVooTrecho->CDCIA = cds.FieldByName("CDCIA").AsString();
        objVooTrecho->NRVOO = cds.FieldByName("NRVOO").AsString();
        objVooTrecho->CDTRECHO = cds.FieldByName("CDTRECHO").AsString();
        objVooTrecho->IDBREAKGERA = cds.FieldByName("IDBREAKGERA").AsString();
        objVooTrecho->IDSITABASPV = cds.FieldByName("IDSITABASPV").AsString();
        objVooTrecho->HRPREVDECPV = cds.FieldByName("HRPREVDECPV").AsString();
        objVooTrecho->DTHRPLAVOOPV = depPlanoVoo->Date();
        cbbTrecho->Items().AddObject(Route(cds), objVooTrecho);
        cds.Next();
    }
    if (cbbTrecho->Items().Count() > 0)
        cbbTrecho->SetItemIndex(0);
    StLocalCriacao.clear();
    frm.HabilitaComandos();
}

void TPlanRoom::SelecionaTrecho(const std::string& route) {
    if (route.empty())
        return;
    // Searching from the end lets the last equal entry win: with the same text at 0 and 2, entry 2
    // is selected.
    for (int i = cbbTrecho->Items().Count() - 1; i >= 0; --i)
        if (cbbTrecho->Items()[i] == route) {
            cbbTrecho->SetItemIndex(i);
            return;
        }
}

TVOOTRECHO* TPlanRoom::TrechoSelecionado() const {
    const int index = cbbTrecho->ItemIndex();
    // After a load without rows the count is 0, so no index passes this test and the result is
    // nullptr.
    if (index < 0 || index >= cbbTrecho->Items().Count())
        return nullptr;
    return cbbTrecho->Items().ObjectAs<TVOOTRECHO>(index);
}
