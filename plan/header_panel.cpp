// The header panel: branch, plan date, airline, flight and segment, in tab order, with the
// branch query behind the branch search.
#include "module/frm_altera_plano.h"
#include "platform/data/field.h"
#include "platform/ui/label.h"

namespace {
// Labels start at 6 and are 13 high, so they end at 19. Edits from 24 with a height of 21 end at
// 45, inside the panel's 52.
constexpr int Row = 24; // the edits' line, under their labels
}

// Makes each control on the form and keeps its pointer in a member for the handlers and checks.
// The airline and flight searches read dtsCompanhia and dtsVoo here, so CriaConjuntosPlano, which
// sets them, has to run first.
void TPlanRoom::CriaCabecalho() {
    panPlaVooCia = &frm.Make<TPanel>("panPlaVooCia");
    panPlaVooCia->SetParent(&frm);
    panPlaVooCia->SetAlign(TAlign::alTop);
    panPlaVooCia->SetBounds(0, 27, 645, 52);
    panPlaVooCia->SetTabOrder(0);
    // Entering closes the plan's sets and leaving validates the header and loads them again, so
    // the plan on the pages belongs to the header as last left.
    panPlaVooCia->OnEnter = [this](TComponent* s) { panPlaVooCiaEnter(s); };
    panPlaVooCia->OnExit = [this](TComponent* s) { panPlaVooCiaExit(s); };

    // The three helpers parent their controls to panPlaVooCia, so they can be used only once the
    // panel exists.
    auto label = [this](const char* name, const char* caption, int left) {
        TLabel* l = &frm.Make<TLabel>(name);
        l->SetParent(panPlaVooCia);
        l->SetCaption(caption);
        l->Font().SetBold(true);
        l->SetBounds(left, 6, 80, 13);
        return l;
    };
    auto masked = [this](const char* name, int left, int width, int maxLength) {
        TMaskEdit* e = &frm.Make<TMaskEdit>(name);
        e->SetParent(panPlaVooCia);
        e->SetBounds(left, Row, width, 21);
        e->SetMaxLength(maxLength);
        e->SetCharCase(TEditCharCase::ecUpperCase);
        e->SetColor(clInfoBk);
        return e;
    };
    // Places the button one pixel right of its edit, so the edit's bounds must be set first. For
    // medFilial that is 8 + 41 + 1 = 50, and the button ends at 71, just before edtFilial at 72.
    auto search = [this](const char* name, TControl* associate, const char* title,
                         TDataSource* source, const char* emptyError) {
        TBtnPesquisa* b = &frm.Make<TBtnPesquisa>(name);
        b->SetParent(panPlaVooCia);
        b->SetBounds(associate->Left() + associate->Width() + 1, Row, 21, 21);
        b->SetHint("Pesquisar");
        b->SetAssociate(associate);
        b->SetTitle(title);
        b->SetDataSource(source);
        b->SetEmptyError(emptyError);
        return b;
    };

    // Branch, its search over the branch query, and its name.
    qryFilial = &frm.Make<TADOIBQuery>("qryFilial");
    for (const char* line :
         {"SELECT CDFILIAL,NMFILIAL", "FROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL",
          "WHERE CDFILIAL = NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)", "ORDER BY CDFILIAL"}) {
        qryFilial->SQL.Add(line);
        qryFilial->SQL_IB.Add(line);
    }
    // NVL turns a null parameter into CDFILIAL = CDFILIAL, so one query serves both the check of a
    // single code and the full list. Each SQL text must return the two columns declared as fields
    // below.
    for (const char* line : {"SELECT CDFILIAL,NMFILIAL", "FROM FILIAL",
                             "WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)", "ORDER BY CDFILIAL "})
        qryFilial->SQL_ORACLE.Add(line);
    // The size of 4 agrees with medFilial's maximum length and with the length vd_Filial passes to
    // Ajusta.
    TField& code = qryFilial->AddField("CDFILIAL", FieldKind::Text, 4);
    code.SetDisplayLabel("Código");
    code.SetRequired(true);
    code.SetDisplayWidth(10);
    qryFilial->AddField("NMFILIAL", FieldKind::Text, 30).SetDisplayLabel("Nome");
    dtsFilial = &frm.Make<TDataSource>("dtsFilial");
    dtsFilial->SetDataSet(qryFilial);

    lblFilial = label("lblFilial", "Filial", 8);
    medFilial = masked("medFilial", 8, 41, 4);
    // Up to four letters or digits, raised to upper case; the 0 keeps mask literals out of the
    // text.
    medFilial->SetEditMask(">aaaa;0; ");
    // This handler clears edtFilial, which is made further down, so medFilial's text must not
    // change before then.
    medFilial->OnChange = [this](TComponent* s) { medFilialChange(s); };
    medFilial->OnExit = [this](TComponent* s) { medFilialExit(s); };
    lblFilial->SetFocusControl(medFilial);
    btpFilial = search("btpFilial", medFilial, "Filial", dtsFilial,
                       "Não há filial cadastrada com plano de vôo para data informada.");
    // The branch button runs its own list, so it needs only these two hooks: one opens the query,
    // the other copies the chosen row. The airline and flight buttons replace the click itself,
    // because their lists must first be fetched from the server.
    btpFilial->OnBeforePesq = [this](TComponent* s) { btpFilialBeforePesq(s); };
    btpFilial->OnAfterPesq = [this](TComponent* s) { btpFilialAfterPesq(s); };
    edtFilial = &frm.Make<TEdit>("edtFilial");
    edtFilial->SetParent(panPlaVooCia);
    edtFilial->SetBounds(72, Row, 150, 21);
    // Output only: vd_Filial and the branch search write the name here, so it takes neither typing
    // nor a tab stop.
    edtFilial->SetEnabled(false);
    edtFilial->SetTabStop(false);
    edtFilial->SetColor(clBtnFace);

    // Plan date.
    lblDtPlan = label("lblDtPlan", "Plano de Vôo", 230);
    depPlanoVoo = &frm.Make<TDateEditPlus>("depPlanoVoo");
    depPlanoVoo->SetParent(panPlaVooCia);
    depPlanoVoo->SetBounds(230, Row, 90, 21);
    depPlanoVoo->SetColor(clInfoBk);
    depPlanoVoo->SetValidColor(clBlue);
    depPlanoVoo->SetWeekDayNames(
        {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"});
    // Acts at each change of date, not on exit, so an airline checked for the old date does not
    // stay in the header.
    depPlanoVoo->OnDateChange = [this](TComponent* s) { depPlanoVooDateChange(s); };
    depPlanoVoo->OnExit = [this](TComponent* s) { depPlanoVooExit(s); };
    lblDtPlan->SetFocusControl(depPlanoVoo);

    // Airline, flight and segment.
    lblCia = label("lblCia", "Cia/Vôo/Trecho", 330);
    medSgCia = masked("medSgCia", 330, 45, 5);
    medSgCia->OnChange = [this](TComponent* s) { medSgCiaChange(s); };
    medSgCia->OnExit = [this](TComponent* s) { medSgCiaExit(s); };
    lblCia->SetFocusControl(medSgCia);
    btpCia = search("btpCia", medSgCia, "Companhia", dtsCompanhia,
                    "Não há companhia cadastrada com plano de vôo para data informada.");
    btpCia->OnClick = [this](TComponent* s) { btpCiaClick(s); };
    medNrVoo = masked("medNrVoo", 400, 50, 5);
    medNrVoo->OnChange = [this](TComponent* s) { medNrVooChange(s); };
    medNrVoo->OnExit = [this](TComponent* s) { medNrVooExit(s); };
    medNrVoo->OnKeyPress = [this](TComponent* s, char32_t& k) { medNrVooKeyPress(s, k); };
    btpVoo = search("btpVoo", medNrVoo, "Vôo", dtsVoo,
                    "Não há vôo cadastrado para companhia informada.");
    btpVoo->OnClick = [this](TComponent* s) { btpVooClick(s); };
    cbbTrecho = &frm.Make<TComboBox>("cbbTrecho");
    cbbTrecho->SetParent(panPlaVooCia);
    // A drop-down list accepts no free text, so a segment can only be picked from the loaded
    // items. The choice is read when the header is left.
    cbbTrecho->SetStyle(TComboStyle::csDropDownList);
    cbbTrecho->SetBounds(474, Row, 160, 21);
    cbbTrecho->SetColor(clInfoBk);
}
