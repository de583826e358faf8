/*
 * Builds one TQueryRequest from the component's texts and parameters, runs it and loads the
 * returned packet as the data set's rows. ActiveText picks the text, and comparing its address
 * with SQL tells the other methods which dialect it is in. Parameter values stay in params_
 * between runs and are read at Open, so a change shows only after the next Open.
 */
#include "module/host/query/adoibquery.h"

#include <algorithm>

#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"
#include "platform/sql/sql_parameters.h"

namespace {
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

std::string TSQLText::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

bool TSQLText::IsBlank() const {
    // True for a query with no lines at all, which is how an unused SQL_ORACLE falls back to SQL.
    return std::all_of(lines_.begin(), lines_.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t\r\n") == std::string::npos;
    });
}

TADOIBQuery::TADOIBQuery(TComponent* owner, std::string name)
    : TClientDataSet(owner, std::move(name)) {}

TADOIBQuery::~TADOIBQuery() = default;

const TSQLText& TADOIBQuery::ActiveText() const {
    return SQL_ORACLE.IsBlank() ? SQL : SQL_ORACLE;
}

std::vector<std::string> TADOIBQuery::ParamNames() const {
    const TSQLText& text = ActiveText();
    return PrepareSql(text.Text(), &text == &SQL).names;
}

TParam& TADOIBQuery::Param(const std::string& upperName) {
    auto it = params_.find(upperName);
    // Created unbound on first request. Map entries do not move, so a reference handed out stays
    // valid while other parameters are added.
    if (it == params_.end())
        it = params_.emplace(upperName, TParam(upperName)).first;
    return it->second;
}

TParam& TADOIBQuery::ParamByName(const std::string& name) {
    const std::string upper = Upper(name);
    const std::vector<std::string> names = ParamNames();
    // Checked against the active text, so a text must be filled in before its parameters are set.
    if (std::find(names.begin(), names.end(), upper) == names.end())
        throw EDatabaseError(Name() + ": parameter '" + name + "' not found");
    return Param(upper);
}

std::shared_ptr<TQueryDatabase> TADOIBQuery::Database() const {
    return database_ ? database_ : HostDatabase();
}

void TADOIBQuery::Open() {
    const TSQLText& text = ActiveText();
    if (text.IsBlank())
        throw EDatabaseError(Name() + ": the query has no SQL text");
    TQueryRequest request;
    request.text = text.Text();
    request.defaultDialect = &text == &SQL;
    request.names = PrepareSql(request.text, request.defaultDialect).names;

    TClientDataSet* master = master_ ? master_->DataSet() : nullptr;
    // A closed master has no current row to read, so it counts as no master and the unbound
    // parameters become null.
    if (master && !master->Active())
        master = nullptr;
    request.values.reserve(request.names.size());
    for (const std::string& name : request.names) {
        TParam& param = Param(name);
        if (param.Bound()) {
            request.values.push_back(param.Value());
        } else if (TField* field = master ? master->FindField(name) : nullptr) {
            request.values.push_back(field->AsVariant());
        } else {
            request.values.emplace_back(); // null: built in place (no moved-from temporary)
        }
    }

    // Remembered for good: after the first load the field count is no longer zero, and without the
    // flag a later Open would send those loaded fields as a declared shape.
    if (FieldCount() == 0)
        fieldsFromResult_ = true;
    if (!fieldsFromResult_)
        request.fields = FieldDefs();

    // Closed only after the master's values are read and before the run, so a failed run leaves no
    // old rows showing.
    Close();
    DataPacket packet;
    try {
        packet = Database()->Run(request);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(Name() + ": " + e.what());
    }
    SetData(std::move(packet));
}

void TADOIBQuery::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}
