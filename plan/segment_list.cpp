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

void TPlanRoom::cdsVooTrechoAfterOpen(TClientDataSet& cds) {
    cbbTrecho->Items().Clear();
    cds.First();
    // Opened from the host's flight programme, the entry of the programme's current row is
    // chosen (the last one when several match).
    const bool fromProgramme = StLocalCriacao == "PROGRAMA";
    const std::string wanted =
        fromProgramme ? Route(ComponenteOrigem<TClientDataSet>("cdsVooProd", "a data set"))
                      : std::string();
    int chosen = 0;
    while (!cds.Eof()) {
        objVooTrecho = std::make_shared<TVOOTRECHO>();
        objVooTrecho->CDFILIAL = cds.FieldByName("CDFILIAL").AsString();
        objVooTrecho->CDCIA = cds.FieldByName("CDCIA").AsString();
        objVooTrecho->NRVOO = cds.FieldByName("NRVOO").AsString();
        objVooTrecho->CDTRECHO = cds.FieldByName("CDTRECHO").AsString();
        objVooTrecho->IDBREAKGERA = cds.FieldByName("IDBREAKGERA").AsString();
        objVooTrecho->IDSITABASPV = cds.FieldByName("IDSITABASPV").AsString();
        objVooTrecho->HRPREVDECPV = cds.FieldByName("HRPREVDECPV").AsString();
        objVooTrecho->DTHRPLAVOOPV = depPlanoVoo->Date();
        const std::string text = Route(cds);
        const int index = cbbTrecho->Items().AddObject(text, objVooTrecho);
        if (fromProgramme && text == wanted)
            chosen = index;
        cds.Next();
    }
    if (cbbTrecho->Items().Count() > 0)
        cbbTrecho->SetItemIndex(chosen);
    StLocalCriacao.clear();
}

TVOOTRECHO* TPlanRoom::TrechoSelecionado() const {
    const int index = cbbTrecho->ItemIndex();
    if (index < 0 || index >= cbbTrecho->Items().Count())
        return nullptr;
    return cbbTrecho->Items().ObjectAs<TVOOTRECHO>(index);
}
