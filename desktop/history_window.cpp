/*
 * Asks the server for the change history of one plan and shows it as a list with the details of
 * the selected entry. The key fields pass through KeyInFields to Load, which checks them, calls
 * the server and fills entries_ and the grid in step, so a grid row is also an index into
 * entries_. Selecting a row leads to ShowEntry, which parses that entry's recorded text into the
 * tree. The window's key checks and loads go through Run, which reports a failure and then focuses
 * the field Refuse named. Changing the key clears the results, so they do not stand beside another
 * key.
 */
#include "desktop/history_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/help_browser.h"
#include "desktop/history_changes.h"
#include "desktop/icons.h"
#include "desktop/qt_keys.h"
#include "module/host/busy.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server/net_connection.h"
#include "module/server/server_result.h"
#include "platform/data/clock.h"
#include "platform/data/data_packet.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"
#include "platform/ui/application.h"

namespace {

// The busy animation for the length of a scope, hidden again on every way out.
class TBusy {
public:
    TBusy() { ActiveShowAvi(nullptr, 6); }
    ~TBusy() { DeactiveShowAvi(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

// Only year, month and day cross between the two date types; a time of day in the value is
// dropped.
QDate ToQDate(TDateTime value) {
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

TDateTime FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

// A column the packet does not have reads as null instead of failing. The reference leads into the
// row or to the shared null, so the packet must outlive it.
const Variant& Cell(const DataPacket& packet, const PacketRow& row, const char* name) {
    static const Variant null;
    const int index = packet.FieldIndex(name);
    return index < 0 ? null : row.values.at(static_cast<std::size_t>(index));
}

QString Text(const Variant& value) {
    return value.IsNull() ? QString() : Q(Trim(value.AsString()));
}

// The buddy receives the focus when the caption's mnemonic is pressed: Alt+F goes to the branch
// for "&Filial".
QLabel* Caption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setBuddy(buddy);
    return label;
}

} // namespace

THistoryWindow::THistoryWindow(QWidget* parent)
    : QWidget(parent), net_(std::make_unique<TNetConnection>(nullptr, "netHistPlano")) {
    setObjectName("frmHistPlano");
    setWindowTitle(QString::fromUtf8("Histórico do Plano"));
    // Host and port are asked for when the connection opens, not when the window is built.
    net_->OnBeforeConnect = [](TNetConnection& c) {
        c.SetHost(WebURL());
        c.SetPort(WebPort());
    };
    // Must exist before the two Build methods, which cast layout() to QVBoxLayout and append to
    // it; their order puts the key bar on top.
    new QVBoxLayout(this);
    BuildKeyBar();
    BuildLists();
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 is taken only while the focus is in this window or one of its children, leaving it to
    // other windows otherwise.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { ShowHelp(); });

    branch_->setText(Q(FiliProc()));
    branchName_->setText(Q(NomeFiliProc()));
    branch_->setEnabled(!ModuFili());
    date_->setDate(ToQDate(Date()));
    // Comes after setDate, whose dateChanged handler calls Clear with an empty text and would wipe
    // this prompt.
    Clear(QString::fromUtf8("Informe a chave do plano e clique em Consultar."));
    // The branch and the day are usually the login's and today: the airline is typed first.
    airline_->setFocus();
    resize(900, 600);
}

THistoryWindow::~THistoryWindow() = default;

void THistoryWindow::BuildKeyBar() {
    branch_ = new QLineEdit;
    branch_->setObjectName("edtHistFilial");
    branch_->setMaxLength(4);
    branch_->setFixedWidth(52);
    branchName_ = new QLabel;
    branchName_->setObjectName("lblHistNomeFilial");
    branchName_->setMinimumWidth(120);
    date_ = new QDateEdit;
    date_->setObjectName("dteHistData");
    date_->setDisplayFormat("dd/MM/yyyy");
    date_->setCalendarPopup(true);
    date_->setMinimumWidth(date_->sizeHint().width() + 8);
    date_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    airline_ = new QLineEdit;
    airline_->setObjectName("edtHistCia");
    airline_->setMaxLength(5);
    airline_->setFixedWidth(56);
    airlineName_ = new QLabel;
    airlineName_->setObjectName("lblHistNomeCia");
    airlineName_->setMinimumWidth(120);
    flight_ = new QLineEdit;
    flight_->setObjectName("edtHistVoo");
    flight_->setMaxLength(5);
    flight_->setFixedWidth(60);
    segment_ = new QComboBox;
    segment_->setObjectName("cbbHistTrecho");
    segment_->setMinimumWidth(130);
    auto* search = new QPushButton(ToolIconFor("Localizar"), QString::fromUtf8("&Consultar"));
    search->setObjectName("btnHistConsultar");
    // Enter in a field already loads through returnPressed; an auto-default button inside a dialog
    // could be clicked by the same key.
    search->setAutoDefault(false);

    // Two lines, as the alteration screen's header reads: where and when, then which flight.
    auto* key = new QGridLayout;
    key->addWidget(Caption("&Filial", branch_), 0, 0);
    key->addWidget(branch_, 0, 1);
    key->addWidget(branchName_, 0, 2);
    key->addWidget(Caption("&Plano de Vôo", date_), 0, 3);
    key->addWidget(date_, 0, 4, 1, 3);
    key->addWidget(Caption("C&ia", airline_), 1, 0);
    key->addWidget(airline_, 1, 1);
    key->addWidget(airlineName_, 1, 2);
    key->addWidget(Caption("&Vôo", flight_), 1, 3);
    key->addWidget(flight_, 1, 4);
    key->addWidget(Caption("&Trecho", segment_), 1, 5);
    key->addWidget(segment_, 1, 6);
    key->setColumnStretch(7, 1);
    key->addWidget(search, 1, 8);
    key->setColumnMinimumWidth(2, 200);
    static_cast<QVBoxLayout*>(layout())->addLayout(key);

    // A key field left: the names beside the fields and the flight's segments follow it.
    for (QLineEdit* field : {branch_, airline_, flight_})
        connect(field, &QLineEdit::editingFinished, this, [this] {
            // Enter emits this signal too, besides returnPressed. The handler renews names and
            // segments without clearing the results, so a history just loaded stays on screen.
            Run([this] {
                ShowNames();
                RefreshSegments(KeyInFields().segment);
            });
        });
    connect(date_, &QDateEdit::dateChanged, this, [this] { Clear({}); });
    // textEdited fires for typing but not for setText, so the rewriting of fields in ShowNames
    // does not clear the lists.
    for (QLineEdit* field : {branch_, airline_, flight_})
        connect(field, &QLineEdit::textEdited, this, [this] { Clear({}); });
    // activated fires only for a choice made by the person; refilling the list in RefreshSegments
    // leaves the results alone.
    connect(segment_, &QComboBox::activated, this, [this] { Clear({}); });
    connect(search, &QPushButton::clicked, this, [this] { Run([this] { Load(); }); });
    for (QLineEdit* field : {branch_, airline_, flight_})
        connect(field, &QLineEdit::returnPressed, this, [this] { Run([this] { Load(); }); });
}

void THistoryWindow::BuildLists() {
    situation_ = new QLabel;
    situation_->setObjectName("lblHistSituacao");

    // The column order here must match the order of the cells Load builds for each entry.
    model_ = new QStandardItemModel(0, 5, this);
    model_->setHorizontalHeaderLabels(
        {QString::fromUtf8("Nº"), QString::fromUtf8("Data e hora"), QString::fromUtf8("Operador"),
         QString::fromUtf8("Liberado por"), QString::fromUtf8("Alteração")});
    grid_ = new QTableView;
    grid_->setObjectName("tblHistorico");
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 40);
    grid_->setColumnWidth(1, 140);
    grid_->setColumnWidth(2, 100);
    grid_->setColumnWidth(3, 100);
    // The selection model exists only once setModel has run, so this connection has to follow it.
    // An invalid current index, as after the rows are removed, becomes -1 and empties the details.
    connect(
        grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { ShowEntry(current.isValid() ? current.row() : -1); });

    summary_ = new QLabel;
    summary_->setObjectName("lblHistResumo");
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_ = new QTreeWidget;
    detail_->setObjectName("trvHistDetalhe");
    detail_->setColumnCount(3);
    detail_->setHeaderLabels(
        {QString::fromUtf8("Campo"), QString::fromUtf8("Antes"), QString::fromUtf8("Depois")});
    detail_->setColumnWidth(0, 260);
    detail_->setColumnWidth(1, 220);
    detail_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* below = new QWidget;
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->addWidget(summary_);
    belowLayout->addWidget(detail_, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    split->addWidget(grid_);
    split->addWidget(below);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* help = new QPushButton(ToolIconFor("Ajuda"), QString::fromUtf8("Ajuda"));
    help->setObjectName("btnHistAjuda");
    help->setAutoDefault(false);
    auto* close = new QPushButton(ToolIconFor("Fechar"), QString::fromUtf8("&Fechar"));
    close->setObjectName("btnHistFechar");
    close->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);

    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(situation_);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

// Runs an action of the person so that its exception is reported here rather than escaping into
// Qt's event loop. Refuse leaves the field to correct in mend_, and the focus moves there only
// after the message has been closed.
void THistoryWindow::Run(const std::function<void()>& action) {
    mend_ = nullptr;
    Application->RunUserAction(action);
    // The pointer is copied first: moving the focus can make another field emit editingFinished
    // and enter Run again, which resets mend_.
    if (QWidget* field = mend_.data())
        field->setFocus(Qt::OtherFocusReason);
    mend_ = nullptr;
    // The message box that just closed may have left no window active (no window manager
    // gives the activation back).
    if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
        window()->activateWindow();
}

// Never returns. Load relies on this when it uses the airline right after the check that refuses a
// missing one.
void THistoryWindow::Refuse(QWidget* field, const std::string& message) {
    mend_ = field;
    throw Exception(message);
}

// Gives the key in the form used for lookups: texts trimmed and the airline in upper case, so "
// ab" reads as "AB". The segment is the code stored with the list item, not its caption, and is
// empty when the list is.
THistoryKey THistoryWindow::KeyInFields() const {
    THistoryKey key;
    key.branch = Trim(S(branch_->text()));
    key.date = FromQDate(date_->date());
    key.airline = Utf8UpperCase(Trim(S(airline_->text())));
    key.flight = Trim(S(flight_->text()));
    key.segment = S(segment_->currentData().toString());
    return key;
}

void THistoryWindow::SetKey(const THistoryKey& key) {
    branch_->setText(Q(key.branch));
    // A zero date means the key brings none, and the date already shown stays.
    if (key.date != 0)
        date_->setDate(ToQDate(key.date));
    airline_->setText(Q(key.airline));
    flight_->setText(Q(key.flight));
    // setText does not emit textEdited, so the old results are cleared explicitly. The segments
    // come last because they depend on the three fields set above.
    Clear({});
    ShowNames();
    RefreshSegments(key.segment);
}

bool THistoryWindow::FillFromOpenScreen() {
    // A header with no airline yet names no plan: the fields stay as the person left them.
    const std::optional<THistoryKey> key = OpenPlanScreenKey();
    if (!key || EmptyString(key->airline))
        return false;
    SetKey(*key);
    // RefreshSegments falls back to the first segment when the wanted one is not registered.
    // Comparing again keeps the history of a different segment from being loaded; the fields stay
    // filled and the result is still true. Load runs outside Run here, so what it raises reaches
    // the caller.
    if (!key->segment.empty() && KeyInFields().segment == key->segment)
        Load();
    return true;
}

void THistoryWindow::ShowNames() {
    std::string branch = Trim(S(branch_->text()));
    // The adjusted branch goes both to the field and to the variable, so the lookup below uses
    // what the person sees.
    if (!EmptyString(branch))
        branch_->setText(Q(branch = Ajusta(branch, 4)));
    branchName_->setText(EmptyString(branch) ? QString() : Q(RegisteredBranchName(branch)));
    const std::string airline = KeyInFields().airline;
    airline_->setText(Q(airline));
    // Without an airline no query is run, and an unknown one leaves the name blank.
    const auto found = airline.empty() ? std::nullopt : RegisteredAirline(airline);
    airlineName_->setText(found ? Q(found->name) : QString());
}

// Fills the list only when branch, airline and flight are all given and the airline is registered;
// otherwise it stays empty, which Load reports as a flight without segments.
void THistoryWindow::RefreshSegments(const std::string& keep) {
    const THistoryKey key = KeyInFields();
    // Emptied before the early returns, so segments of a previous flight cannot remain selectable.
    segment_->clear();
    if (EmptyString(key.branch) || key.airline.empty() || key.flight.empty())
        return;
    const auto airline = RegisteredAirline(key.airline);
    if (!airline)
        return;
    for (const TRegisteredSegment& s :
         RegisteredSegments(Ajusta(key.branch, 4), airline->code, key.flight))
        segment_->addItem(Q(s.code + "  " + s.route), Q(s.code));
    // With codes "01" and "02" listed, keeping "02" selects index 1; an unlisted or empty code
    // gives -1 and selects the first.
    const int kept = segment_->findData(Q(keep));
    segment_->setCurrentIndex(kept >= 0 ? kept : 0);
}

void THistoryWindow::Clear(const QString& situation) {
    // Emptied before the grid rows: removing those can move the current row and call ShowEntry,
    // whose range check then finds no entry to show.
    entries_.clear();
    // removeRows keeps the header labels, which the model's clear() would drop as well.
    model_->removeRows(0, model_->rowCount());
    summary_->clear();
    detail_->clear();
    Situation(situation, false);
}

void THistoryWindow::Situation(const QString& text, bool notice) {
    situation_->setText(text);
    QFont font = situation_->font();
    font.setBold(notice);
    situation_->setFont(font);
}

// Loads the history of the key in the fields. The results are cleared first, so a refusal or a
// failed call never leaves another plan's entries on screen, and the checks stop at the first
// field that needs correcting.
void THistoryWindow::Load() {
    Clear({});
    ShowNames();
    RefreshSegments(KeyInFields().segment);
    // Read again after both refreshes: ShowNames may have rewritten the branch and airline, and
    // RefreshSegments may have selected another segment.
    const THistoryKey key = KeyInFields();
    if (EmptyString(key.branch))
        Refuse(branch_, "Informe a filial.");
    // ShowNames has just looked the branch up, so an empty label means it is not registered and no
    // second query is needed.
    if (branchName_->text().isEmpty())
        Refuse(branch_, "Filial não cadastrada.");
    if (key.airline.empty())
        Refuse(airline_, "Informe a companhia.");
    const auto airline = RegisteredAirline(key.airline);
    if (!airline)
        Refuse(airline_, "Companhia não cadastrada.");
    if (key.flight.empty())
        Refuse(flight_, "Informe o vôo.");
    if (segment_->count() == 0)
        Refuse(flight_, "O vôo " + key.flight + " da companhia " + key.airline +
                            " não tem trechos cadastrados na filial " + key.branch + ".");
    if (key.segment.empty())
        Refuse(segment_, "Escolha o trecho.");

    const std::string plan =
        key.airline + " " + key.flight + " trecho " + key.segment + " de " + DateToStr(key.date);
    // Set before the call so that it remains if connecting, calling or checking the result raises;
    // a completed load replaces it.
    Situation(Q("O histórico do plano " + plan + " não foi lido."), true);
    DataPacket history;
    {
        // The inner block ends the busy animation before the lists are filled, and also when the
        // call raises.
        TBusy busy;
        // The connection is kept open after a load and reused by the next one.
        if (!net_->Connected())
            net_->Connect();
        history = CheckResultServ(
                      net_->Call("GetHistPlano", {key.branch, airline->code, key.flight,
                                                  key.segment, Variant::FromDateTime(key.date)}),
                      true, HistoryHelpContext)
                      .AsPacket();
    }
    // Nothing sorts here: entries keep the packet's order, which the situation line describes as
    // most recent first.
    for (const PacketRow& row : history.rows) {
        TEntry entry;
        entry.number = Cell(history, row, "NRSEQHIST").AsInteger();
        const Variant& when = Cell(history, row, "DTHRHIST");
        entry.when = when.IsNull() ? QString() : Q(DateTimeToStr(when.AsDateTime()));
        entry.method = Text(Cell(history, row, "NMMETODO"));
        entry.author = Text(Cell(history, row, "CDOPERADOR"));
        entry.releasedBy = Text(Cell(history, row, "CDOPERLIB"));
        // Kept as the recorded text and parsed only when the entry is selected, so one unreadable
        // entry does not stop the others from being listed.
        entry.changes = Cell(history, row, "TXALTERACAO").AsString();
        entries_.push_back(std::move(entry));
    }
    if (entries_.empty()) {
        Situation(Q("Nenhuma alteração registrada para o plano " + plan + "."), true);
        return;
    }
    for (const TEntry& e : entries_) {
        QList<QStandardItem*> cells;
        for (const QString& text : {QString::number(e.number), e.when, e.author, e.releasedBy,
                                    HistoryMethodText(S(e.method))})
            cells.push_back(new QStandardItem(text));
        cells[0]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The model takes ownership of the items.
        model_->appendRow(cells);
    }
    Situation(Q("Plano " + plan + ": " + std::to_string(entries_.size()) +
                (entries_.size() == 1 ? " alteração" : " alterações") +
                ", a mais recente primeiro."),
              false);
    // Making the first row current triggers currentRowChanged, which shows its details; no direct
    // call to ShowEntry is needed.
    grid_->setCurrentIndex(model_->index(0, 0));
}

int THistoryWindow::CurrentEntry() const {
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void THistoryWindow::ShowEntry(int index) {
    summary_->clear();
    detail_->clear();
    // Covers -1 for no current row as well as rows still in the grid while Clear empties it.
    if (index < 0 || index >= Entries())
        return;
    const TEntry& e = entries_[static_cast<std::size_t>(index)];
    const QString who =
        e.releasedBy.isEmpty()
            ? QString::fromUtf8("por %1; o plano não estava bloqueado").arg(e.author)
            : QString::fromUtf8("por %1, liberado pelo supervisor %2").arg(e.author, e.releasedBy);
    // The last four texts go in one arg call, which replaces them in a single pass, so a "%1"
    // inside a recorded name is not taken for a placeholder.
    summary_->setText(QString::fromUtf8("Nº %1 em %2 · %3 (%4) · %5")
                          .arg(e.number)
                          .arg(e.when, HistoryMethodText(S(e.method)), e.method, who));
    std::vector<THistoryRowChange> changes;
    // This runs from a selection signal, and Qt does not support exceptions leaving a slot. The
    // error becomes a line of the tree, under a summary that is still valid.
    try {
        changes = ReadHistoryChanges(e.changes);
    } catch (const std::exception& error) {
        auto* item = new QTreeWidgetItem(detail_, {Q(error.what())});
        item->setFirstColumnSpanned(true);
        return;
    }
    for (const THistoryRowChange& change : changes) {
        QString title = HistoryTableText(change.table);
        if (!change.identity.isEmpty())
            title += QString::fromUtf8(" · ") + change.identity;
        title += QString::fromUtf8(" — ") + HistoryKindText(change.kind);
        auto* row = new QTreeWidgetItem(detail_, {title});
        // Spanning lets the title use the full width instead of being cut at the first column; the
        // item must already be in the tree for this to take effect.
        row->setFirstColumnSpanned(true);
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
        // The title may show a translated name, so the recorded table name stays available here.
        row->setToolTip(0, change.table);
        for (const THistoryColumn& column : change.columns)
            new QTreeWidgetItem(row, {column.name, column.before, column.after});
        // Reached when an alteration wrote equal values, or when only columns of the plan's key
        // differed, since those are left out.
        if (change.columns.empty()) {
            auto* none = new QTreeWidgetItem(row, {QString::fromUtf8("nenhum valor mudou")});
            none->setFirstColumnSpanned(true);
        }
    }
    // Expands only items that already exist, so it comes after the loop.
    detail_->expandAll();
}

void THistoryWindow::ShowHelp() {
    // ShowHelpPage attaches the help to the top-level window, so it can stay open after this
    // window closes.
    ShowHelpPage(this, HistoryHelpContext);
}

void THistoryWindow::CloseWindow() {
    // Inside an MDI area the parent is the frame around this widget, and closing the frame takes
    // the content along; anywhere else the widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
