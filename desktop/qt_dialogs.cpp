/*
 * Shows the platform's requests as modal Qt dialogs and hands the person's choice back as answer
 * codes, row numbers or key values. Both pick methods share RunList, which shows the data set
 * through a read-only table model and reports 0-based rows; the callers turn them into the set's
 * 1-based record numbers. Reports with a definition go to the report engine, and the others are
 * printed as a simple HTML sheet. Dialogs opened here suspend the busy cursor while they wait, and
 * Parent() picks the window they belong to.
 */
#include "desktop/qt_dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <map>

#include "desktop/help_browser.h"
#include "desktop/qt_keys.h"
#include "desktop/report_designer.h"
#include "desktop/report_output.h"
#include "desktop/search_text.h"
#include "module/host/catalog.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"

namespace {
// While a dialog waits for the person, the busy cursor gives way to the normal one.
class TNormalCursor {
public:
    // Qt keeps override cursors on a stack. The arrow is pushed only when some override is in
    // force, and active_ remembers that, so the destructor pops exactly what was pushed here.
    TNormalCursor() : active_(QApplication::overrideCursor() != nullptr) {
        if (active_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TNormalCursor() {
        if (active_)
            QApplication::restoreOverrideCursor();
    }
    // A copy would pop the cursor stack a second time.
    TNormalCursor(const TNormalCursor&) = delete;
    TNormalCursor& operator=(const TNormalCursor&) = delete;

private:
    bool active_;
};

// The text of a standard button from the embedded catalog, or the fallback when the catalog or the
// key is absent.
std::string Standard(const char* key, const char* fallback) {
    if (HasEmbeddedCatalog("MensagensPadroes"))
        if (const std::string* text = EmbeddedCatalog("MensagensPadroes").Find(key))
            return *text;
    return fallback;
}

// The rows of a set for a search list, read without moving its cursor.
class TSetModel : public QAbstractTableModel {
public:
    // Table columns are positions in fields_, not field indexes: with fields 0, 1 and 2 and field
    // 1 hidden, fields_ holds 0 and 2, so column 1 shows field 2. The check marks are sized once
    // here, so the set must keep its rows while the list is open.
    TSetModel(TClientDataSet& set, bool checks) : set_(set), checks_(checks) {
        for (int i = 0; i < set.FieldCount(); ++i)
            if (set.Fields(i).Visible())
                fields_.push_back(i);
        checked_.assign(static_cast<std::size_t>(RowCount()), false);
    }
    int RowCount() const { return set_.Active() ? set_.RowsShown() : 0; }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no children, so a valid parent gets zero rows; the same goes for columns.
        return parent.isValid() ? 0 : RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(fields_.size());
    }
    QString Text(int row, int column) const {
        // ShownValue counts rows from 1, the model from 0.
        const Variant& value = set_.ShownValue(row + 1, fields_[column]);
        return Q(value.AsString());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return Text(index.row(), index.column());
        // The check box sits in the first visible column, and only in lists that allow several
        // rows.
        if (role == Qt::CheckStateRole && checks_ && index.column() == 0)
            return checked_[index.row()] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!checks_ || role != Qt::CheckStateRole || index.column() != 0)
            return false;
        // Marks live in the model alone; the data set is not touched.
        checked_[index.row()] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checks_ && index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(fields_.size()))
            return {};
        return Q(set_.Fields(fields_[section]).DisplayLabel());
    }
    void SetAll(bool on) {
        std::fill(checked_.begin(), checked_.end(), on);
        // The view repaints only what it is told has changed. An empty set has no valid index to
        // report, so the signal is skipped.
        if (RowCount() > 0)
            emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::CheckStateRole});
    }
    std::vector<int> Checked() const {
        std::vector<int> rows;
        for (std::size_t i = 0; i < checked_.size(); ++i)
            if (checked_[i])
                rows.push_back(static_cast<int>(i));
        return rows;
    }
    // The first row with the text in any of its columns (case and accents aside), -1 when none.
    int Find(const QString& text) const {
        // Blank text finds nothing instead of matching row 0, so clearing the search line leaves
        // the selection where it was.
        if (text.trimmed().isEmpty() || fields_.empty())
            return -1;
        for (int row = 0; row < RowCount(); ++row)
            for (int column = 0; column < columnCount(); ++column)
                if (MatchesSearch(Text(row, column), text))
                    return row;
        return -1;
    }

private:
    TClientDataSet& set_;
    bool checks_;
    std::vector<int> fields_;
    std::vector<bool> checked_;
};
} // namespace

const char* MessageTitle(TMsgDlgType kind) {
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return "Atenção";
    case TMsgDlgType::mtError:
        return "Erro";
    case TMsgDlgType::mtInformation:
        return "Informação";
    case TMsgDlgType::mtConfirmation:
        return "Confirmação";
    case TMsgDlgType::mtCustom:
        break;
    }
    return "Mensagem";
}

// An open modal dialog comes first, so that a second dialog stacks above it and is not blocked by
// it. The window set by SetParentWindow is the last resort, and null once that window is
// destroyed.
QWidget* TQtDialogs::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return parent_;
}

// Each button is mapped to its answer code while the box is built, and the clicked button is
// looked up in that map afterwards. The first caption becomes the default button.
int TQtDialogs::Message(const TDialogMessage& message) {
    TNormalCursor cursor;
    QMessageBox box(Parent());
    box.setObjectName("ateMessage");
    box.setWindowTitle(QString::fromUtf8(MessageTitle(message.kind)));
    box.setText(Q(message.text));
    switch (message.kind) {
    case TMsgDlgType::mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgDlgType::mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgDlgType::mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgDlgType::mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TMsgDlgType::mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::map<QAbstractButton*, int> answers;
    QAbstractButton* escape = nullptr;
    for (std::size_t i = 0; i < message.captions.size(); ++i) {
        // Captions beyond the supplied answers get codes by position: with three captions and two
        // answers, the third returns idFirstButton + 2.
        int answer = i < message.answers.size() ? message.answers[i] : idFirstButton + int(i);
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (answer == idYes)
            role = QMessageBox::YesRole;
        else if (answer == idNo)
            role = QMessageBox::NoRole;
        else if (answer == idOK)
            role = QMessageBox::AcceptRole;
        else if (answer == idCancel)
            role = QMessageBox::RejectRole;
        QPushButton* button = box.addButton(Q(message.captions[i]), role);
        button->setObjectName(QString("ateAnswer%1").arg(answer));
        answers[button] = answer;
        if (i == 0)
            box.setDefaultButton(button);
        // Escape and the window's close button act as Cancel or No, the last of these in caption
        // order: Yes, No, Cancel ends on Cancel. A sole button serves as escape whatever its
        // answer.
        if (answer == idCancel || answer == idNo || (!escape && message.captions.size() == 1))
            escape = button;
    }
    // A request without captions still needs a way out, so it gets an OK button.
    if (answers.empty())
        answers[box.addButton(QMessageBox::Ok)] = idOK;
    if (escape)
        box.setEscapeButton(escape);
    box.exec();
    auto it = answers.find(box.clickedButton());
    if (it != answers.end())
        return it->second;
    // Reached when no known button was clicked; the result is then the escape button's answer, or
    // idCancel without one.
    return escape ? answers[escape] : idCancel;
}

// False means there is no data set, no rows, or a cancelled dialog. With several rows allowed,
// accepting without a mark returns true and an empty rows, so callers must not take empty for
// cancelled.
bool TQtDialogs::RunList(const TListRequest& request, std::vector<int>& rows) {
    rows.clear();
    TClientDataSet* set = request.source ? request.source->DataSet() : nullptr;
    if (!set)
        return false;
    TNormalCursor cursor;
    QDialog dialog(Parent());
    dialog.setObjectName("ateList");
    dialog.setWindowTitle(Q(request.heading));
    auto* layout = new QVBoxLayout(&dialog);

    // The model is a local that the view and the lambdas below only borrow; this holds because
    // exec() does not return until the dialog is finished.
    TSetModel model(*set, request.multiple);
    auto* find = new QLineEdit;
    find->setObjectName("ateListFind");
    find->setPlaceholderText(QString::fromUtf8("Localizar…"));
    auto* table = new QTableView;
    table->setObjectName("ateListTable");
    table->setModel(&model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // This bars text editing only; clicks on the check boxes still reach setData.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    auto* empty = new QLabel(Q(request.emptyText));
    empty->setObjectName("ateListEmpty");
    empty->setWordWrap(true);
    const bool noRows = model.RowCount() == 0;
    // The widgets enter the layout, and with it the dialog, before setVisible: a widget without a
    // parent would open as a window of its own.
    layout->addWidget(find);
    layout->addWidget(table);
    layout->addWidget(empty);
    find->setVisible(!noRows);
    table->setVisible(!noRows);
    empty->setVisible(noRows);

    auto* buttons = new QDialogButtonBox;
    if (request.multiple && !noRows) {
        auto* all =
            buttons->addButton(QString::fromUtf8("Marcar todos"), QDialogButtonBox::ActionRole);
        auto* none =
            buttons->addButton(QString::fromUtf8("Desmarcar todos"), QDialogButtonBox::ActionRole);
        all->setObjectName("ateListAll");
        none->setObjectName("ateListNone");
        QObject::connect(all, &QPushButton::clicked, [&model] { model.SetAll(true); });
        QObject::connect(none, &QPushButton::clicked, [&model] { model.SetAll(false); });
    }
    QPushButton* ok = buttons->addButton(Q(Standard("btnOK", "OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName("ateListOk");
    // With nothing to choose, only Cancel can be pressed.
    ok->setEnabled(!noRows);
    QPushButton* cancel =
        buttons->addButton(Q(Standard("btnCancelar", "Cancelar")), QDialogButtonBox::RejectRole);
    cancel->setObjectName("ateListCancel");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // In a list with check boxes a double click must not close the dialog, since marks and not the
    // selected row make up the result.
    if (!request.multiple)
        QObject::connect(table, &QTableView::doubleClicked, &dialog, &QDialog::accept);
    QObject::connect(find, &QLineEdit::textChanged, [&model, table](const QString& text) {
        // The search moves the selection as the person types but marks nothing; without a match
        // the selection stays.
        int row = model.Find(text);
        if (row >= 0) {
            table->selectRow(row);
            table->scrollTo(model.index(row, 0));
        }
    });
    if (!noRows) {
        // The list opens on the set's current record: RecNo 3 selects row 2, and a set without a
        // current record starts at row 0.
        int current = set->RecNo() > 0 ? set->RecNo() - 1 : 0;
        table->selectRow(current);
        find->setFocus();
    }
    // The width follows the columns, with 40 pixels to spare and never under 420: columns of 500
    // give 540.
    dialog.resize(std::max(420, table->horizontalHeader()->length() + 40), noRows ? 140 : 360);
    if (dialog.exec() != QDialog::Accepted || noRows)
        return false;
    if (request.multiple) {
        rows = model.Checked();
        return true;
    }
    QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return false;
    rows.push_back(selected.front().row());
    return true;
}

// Moves the set's cursor to the chosen record, so row 4 of the list becomes RecNo 5. When the
// person cancels, the cursor stays where it was.
bool TQtDialogs::PickRow(const TListRequest& request) {
    std::vector<int> rows;
    if (!RunList(request, rows) || rows.empty())
        return false;
    request.source->DataSet()->SetRecNo(rows.front() + 1);
    return true;
}

bool TQtDialogs::PickRows(const TListRequest& request, std::vector<std::string>& keys) {
    keys.clear();
    std::vector<int> rows;
    if (!RunList(request, rows))
        return false;
    TClientDataSet* set = request.source->DataSet();
    TField& key = set->FieldByName(request.keyField);
    // The keys are read by row number, in list order, which leaves the set's current record alone.
    for (int row : rows)
        keys.push_back(set->ShownValue(row + 1, key.Index()).AsString());
    return true;
}

void TQtDialogs::BusyChanged(bool busy, int) {
    // Calls that repeat the current state are dropped, because each push on Qt's cursor stack
    // needs exactly one pop.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TQtDialogs::ShowHelp(const std::string&, int context) {
    // The pages are shipped with the program, one per help context.
    ShowHelpPage(Parent(), context);
}

void TQtDialogs::RunReport(const TReportRequest& request) {
    if (request.hasDefinition) {
        TNormalCursor cursor;
        RunQtReport(request, Parent());
        return;
    }
    // The request as a printable sheet: the report, its code and the values of its parameters.
    QString html =
        QString("<h2>%1</h2><p>%2</p><table border=1 cellpadding=3>")
            .arg(Q(request.reportName).toHtmlEscaped(), Q(request.reportCode).toHtmlEscaped());
    for (const auto& [name, value] : request.parameters)
        html += QString("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(Q(name).toHtmlEscaped(), Q(value.AsString()).toHtmlEscaped());
    html += "</table>";
    QTextDocument document;
    document.setHtml(html);
    TNormalCursor cursor;
    if (request.command == "preview") {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, Parent());
        preview.setObjectName("ateReportPreview");
        // The preview asks for the pages again whenever its settings change, so the document must
        // live until exec() returns.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&document](QPrinter* p) { document.print(p); });
        preview.exec();
    } else if (request.command == "print") {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, Parent());
        if (dialog.exec() == QDialog::Accepted)
            document.print(&printer);
    } else if (request.command == "saveas") {
        QString path = QFileDialog::getSaveFileName(Parent(), QString::fromUtf8("Salvar como"),
                                                    Q(request.reportCode) + ".pdf", "PDF (*.pdf)");
        // An empty path means the person cancelled, and no file is written.
        if (!path.isEmpty()) {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            document.print(&writer);
        }
    } else {
        // Any other command, such as editing the report, ends in a notice.
        QMessageBox box(Parent());
        box.setObjectName("ateMessage");
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(Q(request.reportName));
        box.setText(QString::fromUtf8("O editor de relatórios não faz parte desta instalação."));
        box.exec();
    }
}

bool TQtDialogs::DesignReport(const TReportRequest& request, TReportDefinition& definition) {
    TNormalCursor cursor;
    return DesignQtReport(request, definition, Parent());
}
