/*
 * Builds the form that lists a branch's flights for one day in three grids, and opens the plan
 * alteration from the list in use. The constructor makes the components and handlers; FormCreate,
 * run by OnCreate, fills the filter, connects and loads. Carregar walks airlines, flights and
 * segments on the server, collects rows in three packets and hands them to the data sets once the
 * reading is complete. Rows are built by position, so their values must follow the order in which
 * the fields were added. AlterarPlano gives the module a context word and this form's address.
 */
#include "desktop/screens/flights_screen.h"

#include "desktop/screens/headless.h"

#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server/server_result.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/exceptions.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"

namespace {
// A code outside 1 to 4, the empty one included, gives an empty text, so such a segment is still
// listed.
const char* SituationText(const std::string& code) {
    if (code == "1")
        return "Pendente";
    if (code == "2")
        return "Atendido";
    if (code == "3")
        return "Cancelado";
    if (code == "4")
        return "Canc.c/ cobrança";
    return "";
}

// "0930" shown as "09:30". Kept as the row's own text: lists show other rows' values as they
// are stored.
Variant ShownTime(const Variant& hhmm) {
    // A value that does not have exactly four characters, such as an empty time, is returned as it
    // came.
    std::string text = hhmm.AsString();
    if (text.size() != 4)
        return hhmm;
    return Variant(text.substr(0, 2) + ":" + text.substr(2));
}

// Returns the new field so that the caller can chain a display format or hide it; a width of 0
// leaves the field's own display width.
TField& Add(TClientDataSet& set, const char* name, FieldKind kind, int size, const char* label,
            int width = 0) {
    TField& field = set.AddField(name, kind, size);
    field.SetDisplayLabel(label);
    if (width > 0)
        field.SetDisplayWidth(width);
    return field;
}

// A column the packet does not have reads as one shared default Variant instead of indexing the
// row with a negative number. The result is a reference into the row or to that shared value, so
// the packet must outlive its use.
const Variant& Cell(const DataPacket& packet, const PacketRow& row, const char* name) {
    static const Variant null;
    int index = packet.FieldIndex(name);
    return index < 0 ? null : row.values[index];
}
} // namespace

// The order of these eleven fields is the order of the values in Carregar's segment rows. Adding,
// removing or moving one here means doing the same there, or values land under the wrong column.
void DefineSegmentFields(TClientDataSet& set) {
    Add(set, "DTHRPLAVOOPV", FieldKind::DateTime, 0, "Data", 10).SetDisplayFormat("dd/mm/yyyy");
    Add(set, "SGCIA", FieldKind::Text, 5, "Cia");
    Add(set, "NRVOO", FieldKind::Text, 10, "Vôo", 6);
    Add(set, "CDTRECHO", FieldKind::Text, 4, "Trecho");
    Add(set, "SGBASEORI", FieldKind::Text, 5, "Origem");
    Add(set, "SGBASEDES", FieldKind::Text, 5, "Destino");
    Add(set, "DSDECOLAGEM", FieldKind::Text, 5, "Decolagem");
    Add(set, "DSSITUACAO", FieldKind::Text, 20, "Situação", 16);
    // The hidden fields carry the raw values behind the visible ones: the situation code behind
    // DSSITUACAO, the airline code beside SGCIA and the unformatted time behind DSDECOLAGEM.
    Add(set, "IDSITABASPV", FieldKind::Text, 1, "IDSITABASPV").SetVisible(false);
    Add(set, "CDCIA", FieldKind::Text, 4, "CDCIA").SetVisible(false);
    Add(set, "HRPREVDECPV", FieldKind::Text, 4, "HRPREVDECPV").SetVisible(false);
}

// Nothing is read from the server here; connecting and loading wait for OnCreate.
TfrmVoosDia::TfrmVoosDia(TComponent* owner, OpenModule open)
    : TForm(owner, "frmVoosDia"), open_(std::move(open)) {
    SetCaption("Vôos do Dia");
    SetFormStyle(TFormStyle::fsMDIChild);
    SetBounds(0, 0, 720, 420);
    SetKeyPreview(false);
    SetHelpFile("Atehelp.hlp");
    SetHelpContext(10100100);
    OnHelp = [this](TComponent*) { Dialogs().ShowHelp(HelpFile(), HelpContext()); }; // F1

    panFiltro = &Make<TPanel>("panFiltro");
    panFiltro->SetParent(this);
    panFiltro->SetAlign(TAlign::alTop);
    panFiltro->SetHeight(37);
    lblFilial = &Make<TLabel>("lblFilial");
    lblFilial->SetParent(panFiltro);
    lblFilial->SetCaption("Filial");
    lblFilial->Font().SetBold(true);
    lblFilial->SetBounds(8, 11, 30, 13);
    medFilial = &Make<TMaskEdit>("medFilial");
    medFilial->SetParent(panFiltro);
    medFilial->SetEditMask(">aaaa;0; ");
    medFilial->SetMaxLength(4);
    medFilial->SetColor(clInfoBk);
    medFilial->SetBounds(44, 8, 44, 21);
    edtFilial = &Make<TEdit>("edtFilial");
    edtFilial->SetParent(panFiltro);
    // The branch name is filled by code and not typed, so the field is disabled and left out of
    // the tab order.
    edtFilial->SetEnabled(false);
    edtFilial->SetTabStop(false);
    edtFilial->SetColor(clBtnFace);
    edtFilial->SetBounds(92, 8, 200, 21);
    lblData = &Make<TLabel>("lblData");
    lblData->SetParent(panFiltro);
    lblData->SetCaption("Data");
    lblData->Font().SetBold(true);
    lblData->SetBounds(304, 11, 30, 13);
    depProxData = &Make<TDateEditPlus>("depProxData");
    depProxData->SetParent(panFiltro);
    depProxData->SetColor(clInfoBk);
    depProxData->SetBounds(340, 8, 90, 21);
    btnAtualizar = &Make<TButton>("btnAtualizar");
    btnAtualizar->SetParent(panFiltro);
    btnAtualizar->SetCaption("&Atualizar");
    btnAtualizar->SetBounds(440, 6, 80, 25);
    sbtAlterarPlano = &Make<TButtonFlat>("sbtAlterarPlano");
    sbtAlterarPlano->SetParent(panFiltro);
    sbtAlterarPlano->SetCaption("Alterar plano");
    sbtAlterarPlano->SetFlat(false);
    sbtAlterarPlano->SetHint("Alteração do Plano de Vôo do vôo escolhido");
    sbtAlterarPlano->SetShowHint(true);
    sbtAlterarPlano->SetBounds(528, 6, 110, 25);

    cdsVooProd = &Make<TClientDataSet>("cdsVooProd");
    DefineSegmentFields(*cdsVooProd);
    cdsVoo_Atendidos = &Make<TClientDataSet>("cdsVoo_Atendidos");
    DefineSegmentFields(*cdsVoo_Atendidos);
    // One row per flight needs its own seven fields, again in the order Carregar writes them;
    // QTTRECHOS holds the flight's segment count.
    cdsVoo_Gerados = &Make<TClientDataSet>("cdsVoo_Gerados");
    Add(*cdsVoo_Gerados, "DTHRPLAVOOPV", FieldKind::DateTime, 0, "Data", 10)
        .SetDisplayFormat("dd/mm/yyyy");
    Add(*cdsVoo_Gerados, "SGCIA", FieldKind::Text, 5, "Cia");
    Add(*cdsVoo_Gerados, "NRVOO", FieldKind::Text, 10, "Vôo", 6);
    Add(*cdsVoo_Gerados, "SGBASEORI", FieldKind::Text, 5, "Origem");
    Add(*cdsVoo_Gerados, "SGBASEDES", FieldKind::Text, 5, "Destino");
    Add(*cdsVoo_Gerados, "QTTRECHOS", FieldKind::Integer, 0, "Trechos", 7);
    Add(*cdsVoo_Gerados, "CDCIA", FieldKind::Text, 4, "CDCIA").SetVisible(false);
    dtsVooProd = &Make<TDataSource>("dtsVooProd");
    dtsVooProd->SetDataSet(cdsVooProd);
    dtsVoo_Atendidos = &Make<TDataSource>("dtsVoo_Atendidos");
    dtsVoo_Atendidos->SetDataSet(cdsVoo_Atendidos);
    dtsVoo_Gerados = &Make<TDataSource>("dtsVoo_Gerados");
    dtsVoo_Gerados->SetDataSet(cdsVoo_Gerados);

    pgcVoos = &Make<TPageControl>("pgcVoos");
    pgcVoos->SetParent(this);
    pgcVoos->SetAlign(TAlign::alClient);
    auto page = [this](const char* name, const char* caption) {
        TTabSheet* sheet = &Make<TTabSheet>(name);
        sheet->SetPageControl(pgcVoos);
        sheet->SetCaption(caption);
        return sheet;
    };
    tshVooProd = page("tshVooProd", "Vôos em produção");
    tshVooAtendidos = page("tshVooAtendidos", "Vôos atendidos");
    tshVooGerados = page("tshVooGerados", "Vôos gerados");
    dbgVooProd = AddGrid(tshVooProd, "dbgVooProd", dtsVooProd);
    dbgVoo_Atendidos = AddGrid(tshVooAtendidos, "dbgVoo_Atendidos", dtsVoo_Atendidos);
    dbgVoo_Gerados = AddGrid(tshVooGerados, "dbgVoo_Gerados", dtsVoo_Gerados);

    netVoos = &Make<TNetConnection>("netVoos");
    // Host and port are taken from the login when this handler runs, not when the form is built.
    netVoos->OnBeforeConnect = [](TNetConnection& c) {
        c.SetHost(WebURL());
        c.SetPort(WebPort());
    };

    // The name belongs to the code beside it, so a change of the code clears it. Code that sets
    // both must set the code first and the name second.
    medFilial->OnChange = [this](TComponent*) { edtFilial->Clear(); };
    btnAtualizar->OnClick = [this](TComponent*) { Carregar(); };
    sbtAlterarPlano->OnClick = [this](TComponent*) { AlterarPlano(); };
    // Moves the focus into the grid of the page just chosen, so that Enter acts on that list at
    // once.
    pgcVoos->OnChange = [this](TComponent*) {
        TTabSheet* page = pgcVoos->ActivePage();
        TDBGrid* grid = page == tshVooProd        ? dbgVooProd
                        : page == tshVooAtendidos ? dbgVoo_Atendidos
                                                  : dbgVoo_Gerados;
        if (grid->CanFocus())
            grid->SetFocus();
    };
    OnCreate = [this](TComponent*) { FormCreate(); };
    // Closing frees the form, so pointers to it, such as the address passed on by AlterarPlano,
    // end with it.
    OnClose = [](TComponent*, TCloseAction& action) { action = TCloseAction::caFree; };
}

TDBGrid* TfrmVoosDia::AddGrid(TTabSheet* page, const std::string& name, TDataSource* source) {
    TDBGrid* grid = &Make<TDBGrid>(name);
    grid->SetParent(page);
    grid->SetAlign(TAlign::alClient);
    grid->SetDataSource(source);
    // Whole rows are selected, and the selection stays visible while the focus is in the filter,
    // so the person can see which flight the button will act on.
    grid->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                     dgRowSelect | dgAlwaysShowSelection);
    grid->SetReadOnly(true);
    grid->OnKeyPress = [this](TComponent*, char32_t& key) {
        // Enter (13) does the same as the button; the key is zeroed first so that it is not
        // handled further.
        if (key == 13) {
            key = 0;
            AlterarPlano();
        }
    };
    return grid;
}

// The filter must be filled before Carregar, which reads branch and date from it, and the
// connection is opened before the first call.
void TfrmVoosDia::FormCreate() {
    medFilial->SetText(FiliProc());
    edtFilial->SetText(NomeFiliProc());
    // The branch can be changed only when ModuFili() is false.
    medFilial->SetEnabled(!ModuFili());
    depProxData->SetDate(Date());
    netVoos->Connect();
    Carregar();
    SetActiveControl(dbgVooProd);
}

void TfrmVoosDia::Carregar() {
    // Both checks stand before the busy sign and the first server call, so bad input starts
    // neither.
    std::string branch = Ajusta(medFilial->Text(), 4);
    if (EmptyString(branch))
        MensErro("Filial deve ser informada.");
    if (depProxData->Date() == 0)
        MensErro("Informe a data dos vôos.");
    medFilial->SetText(branch);
    // Restores the name after the code was edited and set back to the login's branch. For another
    // branch the name stays empty.
    if (edtFilial->Text().empty() && branch == FiliProc())
        edtFilial->SetText(NomeFiliProc());
    // The same day value goes into the server calls and into the first column of the rows.
    const Variant day = Variant::FromDateTime(depProxData->Date());

    DataPacket prod, served, generated;
    // The packets take their field lists from the data sets, so the rows pushed below must match
    // those definitions.
    prod.fields = cdsVooProd->FieldDefs();
    served.fields = cdsVoo_Atendidos->FieldDefs();
    generated.fields = cdsVoo_Gerados->FieldDefs();
    ActiveShowAvi(this, 6);
    try {
        // One call lists the airlines, then there is one per airline for its flights and one per
        // flight for its segments. Two airlines with three flights each take 1 + 2 + 6 = 9 calls,
        // which is why the busy sign is up.
        Variant cias = CheckResultServ(netVoos->Call("GetCompanhia", {"T", branch, day}), true, 0);
        for (const PacketRow& cia : cias.AsPacket().rows) {
            const DataPacket& ciaPacket = cias.AsPacket();
            Variant cdcia = Cell(ciaPacket, cia, "CDCIA");
            Variant sgcia = Cell(ciaPacket, cia, "SGCIA");
            Variant voos = CheckResultServ(
                netVoos->Call("GetVoo", {branch, cdcia, "todosvoos", day}), true, 0);
            const DataPacket& vooPacket = voos.AsPacket();
            for (const PacketRow& voo : vooPacket.rows) {
                Variant nrvoo = Cell(vooPacket, voo, "NRVOO");
                Variant trechos = CheckResultServ(
                    netVoos->Call("GetVooTrecho", {branch, cdcia, nrvoo, day}), true, 0);
                const DataPacket& tp = trechos.AsPacket();
                for (const PacketRow& trecho : tp.rows) {
                    std::string situation = Cell(tp, trecho, "IDSITABASPV").AsString();
                    // Only situation "2" counts as served. Pending, cancelled and unknown segments
                    // go to the production list, so one flight can appear in both.
                    DataPacket& into = situation == "2" ? served : prod;
                    into.rows.push_back(
                        PacketRow{RowStatus::Unmodified,
                                  {day, sgcia, nrvoo, Cell(tp, trecho, "CDTRECHO"),
                                   Cell(tp, trecho, "SGBASEORI"), Cell(tp, trecho, "SGBASEDES"),
                                   ShownTime(Cell(tp, trecho, "HRPREVDECPV")),
                                   Variant(SituationText(situation)), Variant(situation), cdcia,
                                   Cell(tp, trecho, "HRPREVDECPV")},
                                  {}});
                }
                // Added once per flight, outside the segment loop. A flight with three segments,
                // one of them served, gives two production rows, one served row and one row here
                // with QTTRECHOS 3; a flight without segments still gets its row, with 0.
                generated.rows.push_back(
                    PacketRow{RowStatus::Unmodified,
                              {day, sgcia, nrvoo, Cell(vooPacket, voo, "SGBASEORI"),
                               Cell(vooPacket, voo, "SGBASEDES"),
                               Variant(static_cast<int>(tp.rows.size())), cdcia},
                              {}});
            }
        }
        // Reached only when the calls above succeeded; a failure halfway leaves the lists as they
        // were before.
        cdsVooProd->SetData(std::move(prod));
        cdsVoo_Atendidos->SetData(std::move(served));
        cdsVoo_Gerados->SetData(std::move(generated));
    } catch (...) {
        // The busy sign is taken down on failure too, and the error goes on to the caller.
        DeactiveShowAvi();
        throw;
    }
    DeactiveShowAvi();
}

void TfrmVoosDia::AlterarPlano() {
    // The list the person is in says which set the module reads: the grid of the page shown
    // takes the focus first when the focus is elsewhere (the branch or date fields).
    TTabSheet* page = pgcVoos->ActivePage();
    TDBGrid* grid = page == tshVooAtendidos ? dbgVoo_Atendidos
                    : page == tshVooGerados ? dbgVoo_Gerados
                                            : dbgVooProd;
    // Nothing is done when the grid already has the focus, as when Enter was pressed in it.
    if (ActiveControl() != grid && grid->CanFocus())
        grid->SetFocus();
    const bool generatedList = grid == dbgVoo_Gerados;
    TClientDataSet* source = grid->DataSet();
    // Covers a grid without a data set, a set that is not open and a list without rows, before a
    // module is opened with no flight to read.
    if (!source || !source->Active() || source->IsEmpty())
        MensErro("Escolha um vôo da lista.");
    // The second element is this form's address as an integer. It has meaning only inside this
    // process and while the form exists.
    VariantArray param{Variant(generatedList ? "ATE01500" : "PROGRAMA"),
                       Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(this)))};
    // open_ must hold a callable; an empty std::function would throw here.
    open_(Variant(std::move(param)));
}
