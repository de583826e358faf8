// The reconfiguration of the plan's services when the aircraft changes: the prefix's standard
// services, else the equipment's, shown in the equipment change dialog and applied on the
// server when the operator confirms.
#include "contract/flight.h"
#include "flight/flight_page.h"
#include "flight/frm_troca_equip.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server_error_rule.h"
#include "platform/data/exceptions.h"
#include "platform/ui/application.h"

void TFlightPage::TrocaEquipamento() {
    TClientDataSet& row = *frm.cdsPlanoVoo;
    if (!row.FieldByName("SGPREFIXO").AsString().empty())
        AplicaConfigServicos("PADPREFIXO");
    else if (!row.FieldByName("CDEQUIP").AsString().empty())
        AplicaConfigServicos("PADEQUIP");
}

void TFlightPage::AplicaConfigServicos(const std::string& kind) {
    TClientDataSet& row = *frm.cdsPlanoVoo;
    auto value = [&row](const char* field) { return row.FieldByName(field).AsVariant(); };
    TShowAvi busy(&frm, 6);
    Variant kindRef = kind;
    cdsMischand->SetData(frm.Chama(
        "GetMischand", {value("CDFILIAL"), value("CDCIA"), value("NRVOO"), value("CDTRECHO"),
                        value("DTHRPLAVOOPV"), value("CDEQUIP"), value("SGPREFIXO"), &kindRef}));
    if (cdsMischand->IsEmpty()) {
        // The fallback is decided on the kind sent, so that it happens at most once.
        if (kind == "PADEQUIP") {
            if (edtSgEquip->CanFocus())
                edtSgEquip->SetFocus();
            MensErro(frm.msgPadrao->Msg("not_config_equi"));
        }
        AplicaConfigServicos("PADEQUIP");
        return;
    }
    boMudouEquip = CriaTrocaEquiPref();
    if (!boMudouEquip) {
        row.Cancel();
        throw EAbort();
    }
    // The configuration goes back with the deliveries picked and the flight data as read.
    const std::vector<Variant> picked = escolhasDelivery;
    DataPacket packet = cdsMischand->Data().AsPacket();
    const std::size_t delivery = contract::Mischand.At("NRDELIVERY");
    for (std::size_t i = 0; i < packet.rows.size(); ++i) {
        auto& values = packet.rows[i].values;
        if (i < picked.size())
            values.at(delivery) = picked[i];
        for (std::size_t f = contract::MischandFlightFirst; f < contract::Mischand.fields.size();
             ++f) {
            auto it = lidos_.find(contract::Mischand.fields[f].name);
            if (it != lidos_.end())
                values.at(f) = it->second;
        }
    }
    try {
        frm.Chama("CancelaHandMisc",
                  {value("CDFILIAL"), value("CDCIA"), value("NRVOO"), value("CDTRECHO"),
                   value("DTHRPLAVOOPV"), Variant(Operador()), Variant(packet)});
    } catch (...) {
        boMudouEquip = false;
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), call);
    }
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (segment) {
        Variant b = segment->CDFILIAL, c = segment->CDCIA, n = segment->NRVOO,
                t = segment->CDTRECHO, d = Variant::FromDateTime(segment->DTHRPLAVOOPV);
        frm.cdsServPlano->SetData(frm.Chama("GetServPlano", {&b, &c, &n, &t, &d}));
    }
}

bool TFlightPage::CriaTrocaEquiPref() {
    boConfirma = false;
    escolhasDelivery.clear();
    Screen->SetCursor(TCursor::crHourGlass);
    if (!boIdCriado) {
        frmTrocaEquip = &CreateForm<TfrmTrocaEquip>(Application->MainForm(), frm);
        boIdCriado = true;
    }
    try {
        frmTrocaEquip->SetWindowState(TWindowState::wsNormal);
        frmTrocaEquip->ShowModal();
    } catch (...) {
        // A dialog whose first load failed closes as a refusal.
        Screen->SetCursor(TCursor::crDefault);
        if (frmTrocaEquip)
            frmTrocaEquip->Close();
        throw;
    }
    Screen->SetCursor(TCursor::crDefault);
    return boConfirma;
}
