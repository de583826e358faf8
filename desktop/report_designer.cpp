/*
 * Edits a report definition in a title field and two tables, with the widgets themselves holding
 * the edited state. The constructor builds and connects the widgets, then fills them from a copy
 * of the request's definition. An edit goes through Changed, which restarts a short timer; when it
 * fires, the preview rebuilds a definition from the cells and paints it over the request's rows.
 * The flag filling_ mutes that path while code, not a person, writes cells. DesignQtReport runs
 * the dialog and reads the definition out once it is accepted.
 */
#include "desktop/report_designer.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/qt_keys.h"
#include "desktop/report_output.h"

namespace {

// The values are table column indices, so their order must match the header labels set in the
// constructor; cCount and gCount size the tables.
enum ColumnPart { cField, cTitle, cWidth, cAlign, cFormat, cTotal, cCount };
enum GroupPart { gField, gHeader, gFooter, gCount };

// A cell that was never given an item comes back as a null pointer and reads as empty. Because of
// the trimming, a cell holding only spaces is empty too, which Definition relies on when it skips
// rows.
QString Text(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The table takes ownership of the new item and deletes the one it replaces. Setting an item also
// emits itemChanged, so callers raise filling_ around their calls.
void Put(QTableWidget* table, int row, int column, const QString& text) {
    table->setItem(row, column, new QTableWidgetItem(text));
}

// Definition compares against these same words when it reads the cells back; a word changed here
// alone would turn into no total there.
const char* TotalText(TReportTotal total) {
    return total == TReportTotal::Sum ? "sum" : total == TReportTotal::Count ? "count" : "";
}

} // namespace

// The request is kept by reference and must outlive the dialog. Its definition is copied into
// base_, so edits do not touch the caller's object.
TReportDesigner::TReportDesigner(const TReportRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), base_(request.definition) {
    setObjectName("ateReportDesigner");
    setWindowTitle(QString::fromUtf8("Editar relatório - %1").arg(Q(base_.code)));
    resize(1100, 720);

    title_ = new QLineEdit(this);
    title_->setObjectName("ateDesignTitle");
    columns_ = new QTableWidget(0, cCount, this);
    columns_->setObjectName("ateDesignColumns");
    columns_->setHorizontalHeaderLabels({QString::fromUtf8("Campo"), QString::fromUtf8("Título"),
                                         QString::fromUtf8("Largura"),
                                         QString::fromUtf8("Alinhamento"),
                                         QString::fromUtf8("Formato"), QString::fromUtf8("Total")});
    columns_->horizontalHeader()->setStretchLastSection(true);
    columns_->setSelectionBehavior(QAbstractItemView::SelectRows);
    columns_->setSelectionMode(QAbstractItemView::SingleSelection);
    groups_ = new QTableWidget(0, gCount, this);
    groups_->setObjectName("ateDesignGroups");
    groups_->setHorizontalHeaderLabels({QString::fromUtf8("Agrupar por"),
                                        QString::fromUtf8("Cabeçalho"),
                                        QString::fromUtf8("Rodapé")});
    groups_->horizontalHeader()->setStretchLastSection(true);

    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the title
        // field could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* up = button("ateDesignUp", "Subir");
    QPushButton* down = button("ateDesignDown", "Descer");
    QPushButton* add = button("ateDesignAdd", "Incluir coluna");
    QPushButton* remove = button("ateDesignRemove", "Excluir coluna");
    QPushButton* addGroup = button("ateDesignAddGroup", "Incluir grupo");
    QPushButton* removeGroup = button("ateDesignRemoveGroup", "Excluir grupo");

    // The preview widget does not take ownership of a printer handed to it, so the dialog's
    // destructor deletes it.
    printer_ = new QPrinter(QPrinter::ScreenResolution);
    preview_ = new QPrintPreviewWidget(printer_, this);
    preview_->setObjectName("ateDesignPreview");
    preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        TReportRequest shown = request_;
        shown.definition = Definition();
        // Only the first pages: the preview follows every change.
        try {
            // PaintReport calls this after each page with the number painted: 1 and 2 continue, 3
            // returns false, so at most three pages are drawn.
            PaintReport(shown, *printer, [](int done, int) { return done < 3; });
        } catch (const std::exception&) {
            // A definition half typed (a field that does not exist yet) shows no page.
        }
    });
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    // Each start() on a running timer begins the 250 ms again, so a burst of keystrokes leads to
    // one repaint after the last of them.
    refresh_->setInterval(250);
    connect(refresh_, &QTimer::timeout, preview_, &QPrintPreviewWidget::updatePreview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName("ateDesignSave");
    buttons->button(QDialogButtonBox::Save)->setText(QString::fromUtf8("Salvar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QWidget(this);
    auto* form = new QVBoxLayout(left);
    auto* titleLine = new QFormLayout;
    titleLine->addRow(QString::fromUtf8("Título do relatório"), title_);
    form->addLayout(titleLine);
    form->addWidget(new QLabel(QString::fromUtf8("Colunas"), this));
    form->addWidget(columns_, 3);
    auto* columnButtons = new QHBoxLayout;
    for (QPushButton* b : {up, down, add, remove})
        columnButtons->addWidget(b);
    form->addLayout(columnButtons);
    form->addWidget(
        new QLabel(QString::fromUtf8("Grupos (do mais externo ao mais interno)"), this));
    form->addWidget(groups_, 1);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(addGroup);
    groupButtons->addWidget(removeGroup);
    groupButtons->addStretch();
    form->addLayout(groupButtons);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(preview_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    preview_->setMinimumWidth(380);
    splitter->setSizes({620, 480});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(up, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    connect(add, &QPushButton::clicked, this, [this] { AddColumn(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveColumn(); });
    connect(addGroup, &QPushButton::clicked, this, [this] {
        int row = groups_->rowCount();
        // The new cells would each report a change; muting them leaves the one explicit Changed
        // call at the end.
        filling_ = true;
        groups_->insertRow(row);
        Put(groups_, row, gField,
            request_.rows.fields.empty() ? QString() : Q(request_.rows.fields[0].name));
        // The header starts as the field name in braces: for a first field "city" it becomes
        // "{city}". The field cell has to be written before this line reads it.
        Put(groups_, row, gHeader, "{" + Text(groups_, row, gField) + "}");
        Put(groups_, row, gFooter, QString());
        filling_ = false;
        Changed();
    });
    connect(removeGroup, &QPushButton::clicked, this, [this] {
        int row = groups_->currentRow();
        // With no current row the innermost group goes: three groups give row 2. An empty table
        // gives -1, which the next check turns into no action.
        if (row < 0)
            row = groups_->rowCount() - 1;
        if (row >= 0) {
            groups_->removeRow(row);
            Changed();
        }
    });
    connect(title_, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(columns_, &QTableWidget::itemChanged, this, [this] { Changed(); });
    connect(groups_, &QTableWidget::itemChanged, this, [this] { Changed(); });
    Fill();
}

TReportDesigner::~TReportDesigner() {
    delete printer_;
}

// Loads the widgets from base_. The signals are already connected when the constructor calls this,
// so filling_ keeps the initial values from starting the refresh timer.
void TReportDesigner::Fill() {
    filling_ = true;
    title_->setText(Q(base_.title));
    columns_->setRowCount(static_cast<int>(base_.columns.size()));
    for (int r = 0; r < columns_->rowCount(); ++r) {
        const TReportColumn& c = base_.columns[r];
        Put(columns_, r, cField, Q(c.field));
        Put(columns_, r, cTitle, Q(c.title));
        Put(columns_, r, cWidth, QString::number(c.width));
        Put(columns_, r, cAlign, ReportAlignName(c.align));
        Put(columns_, r, cFormat, Q(c.format));
        Put(columns_, r, cTotal, TotalText(c.total));
    }
    groups_->setRowCount(static_cast<int>(base_.groups.size()));
    for (int r = 0; r < groups_->rowCount(); ++r) {
        Put(groups_, r, gField, Q(base_.groups[r].field));
        Put(groups_, r, gHeader, Q(base_.groups[r].header));
        Put(groups_, r, gFooter, Q(base_.groups[r].footer));
    }
    filling_ = false;
}

// Common end of every edit, whether it comes from a widget signal or from a button's code.
void TReportDesigner::Changed() {
    if (!filling_)
        refresh_->start();
}

// Builds the definition from the widgets for both the preview and the final save. It starts from
// base_ so that whatever the dialog does not edit, such as the code, is carried over, and then
// replaces the title, columns and groups. It must cope with half-typed cells, since the preview
// calls it between edits.
TReportDefinition TReportDesigner::Definition() const {
    TReportDefinition d = base_;
    d.title = title_->text().trimmed().toStdString();
    d.columns.clear();
    for (int r = 0; r < columns_->rowCount(); ++r) {
        TReportColumn c;
        c.field = Text(columns_, r, cField).toStdString();
        // A row without a field is left out of the result but stays in the table, so a person can
        // still fill it in.
        if (c.field.empty())
            continue;
        c.title = Text(columns_, r, cTitle).toStdString();
        bool ok = false;
        int width = Text(columns_, r, cWidth).toInt(&ok);
        // Text that is no whole number gives 60, while a number is forced into 4 to 800: "abc"
        // becomes 60, "2" becomes 4 and "1000" becomes 800.
        c.width = ok ? std::clamp(width, 4, 800) : 60;
        QString align = Text(columns_, r, cAlign).toLower();
        // Case does not matter, and any word other than "right" or "center" means left, including
        // an empty cell. The total below likewise falls back to none.
        c.align = align == "right"    ? TReportAlign::Right
                  : align == "center" ? TReportAlign::Center
                                      : TReportAlign::Left;
        c.format = Text(columns_, r, cFormat).toStdString();
        QString total = Text(columns_, r, cTotal).toLower();
        c.total = total == "sum"     ? TReportTotal::Sum
                  : total == "count" ? TReportTotal::Count
                                     : TReportTotal::None;
        d.columns.push_back(c);
    }
    d.groups.clear();
    for (int r = 0; r < groups_->rowCount(); ++r) {
        TReportGroup g;
        g.field = Text(groups_, r, gField).toStdString();
        if (g.field.empty())
            continue;
        g.header = Text(groups_, r, gHeader).toStdString();
        g.footer = Text(groups_, r, gFooter).toStdString();
        d.groups.push_back(g);
    }
    return d;
}

void TReportDesigner::MoveColumn(int by) {
    int row = columns_->currentRow();
    int to = row + by;
    // The row check is needed on its own: with nothing selected row is -1, and moving down would
    // give a valid-looking target of 0.
    if (row < 0 || to < 0 || to >= columns_->rowCount())
        return;
    filling_ = true;
    for (int c = 0; c < cCount; ++c) {
        // takeItem releases an item without deleting it. Both cells must be emptied before either
        // is set, because setItem deletes the item it finds in its place.
        QTableWidgetItem* a = columns_->takeItem(row, c);
        QTableWidgetItem* b = columns_->takeItem(to, c);
        columns_->setItem(row, c, b);
        columns_->setItem(to, c, a);
    }
    filling_ = false;
    // The selection follows the moved column, so pressing the button again moves the same one
    // further.
    columns_->setCurrentCell(to, columns_->currentColumn());
    Changed();
}

// Names are compared without regard to case: with fields A, B and C and columns "a" and "C", the
// new column gets B. When every field is in use the row is added with an empty field, and
// Definition ignores it until one is typed.
void TReportDesigner::AddColumn() {
    // The first field of the rows that no column shows yet.
    QString field;
    for (const auto& f : request_.rows.fields) {
        bool used = false;
        for (int r = 0; r < columns_->rowCount(); ++r)
            used = used || Text(columns_, r, cField).compare(Q(f.name), Qt::CaseInsensitive) == 0;
        if (!used) {
            field = Q(f.name);
            break;
        }
    }
    filling_ = true;
    int row = columns_->rowCount();
    columns_->insertRow(row);
    Put(columns_, row, cField, field);
    Put(columns_, row, cTitle, field);
    Put(columns_, row, cWidth, "60");
    Put(columns_, row, cAlign, "left");
    Put(columns_, row, cFormat, QString());
    Put(columns_, row, cTotal, QString());
    filling_ = false;
    // Makes the new row current, so the move and remove buttons act on it next.
    columns_->setCurrentCell(row, cField);
    Changed();
}

// The last remaining row cannot be removed. Removing a row emits no itemChanged, hence the direct
// call to Changed.
void TReportDesigner::RemoveColumn() {
    int row = columns_->currentRow();
    if (row >= 0 && columns_->rowCount() > 1) {
        columns_->removeRow(row);
        Changed();
    }
}

// The starting point is request.definition, not the incoming value of `definition`, which is
// written only on acceptance and stays untouched on cancel. The widgets outlive exec(), so their
// cells can still be read afterwards.
bool DesignQtReport(const TReportRequest& request, TReportDefinition& definition, QWidget* parent) {
    TReportDesigner designer(request, parent);
    if (designer.exec() != QDialog::Accepted)
        return false;
    definition = designer.Definition();
    return true;
}
