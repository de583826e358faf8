#pragma once
// TADOIBQuery: a read-only query on the suite database whose rows load into the data set it
// is, so the screen reads them as fields (FieldByName("NMFILIAL").AsString()) and a data source
// or a search list can stand on it. The host's queries run on the application server, which
// runs only the statements the module ships (query_database.h).
//
// Dialects: the query keeps one text per dialect. The suite database runs the Oracle-style
// text when the query has one (NVL exists on both backends), else the default text, whose
// helpers PARAM(:X) and NVLSTR are translated to plain SQL. SQL_IB is kept for the screen's
// sake and never run.
//
// Parameters (":P_CDFILIAL") are always bound, never put into the text. A name used twice in
// the text is one parameter with one value. At Open each parameter takes, in this order: the
// value given through ParamByName; else, with a master DataSource, the value of the master's
// field of the same name in its current row; else null. An empty text is bound as null, as the
// Oracle dialect treats it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module/host/query/query_database.h"
#include "platform/data/dataset.h"

class TDataSource;

// A query text as lines.
class TSQLText {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() { lines_.clear(); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(index); }
    std::string Text() const; // the lines joined by line breaks
    bool IsBlank() const;     // no line with anything but blanks
private:
    std::vector<std::string> lines_;
};

class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    // Given a value (null included), the parameter is bound and the master no longer feeds it.
    bool Bound() const { return bound_; }
    const Variant& Value() const { return value_; }
    void SetValue(const Variant& value) {
        value_ = value;
        bound_ = true;
    }
    std::string AsString() const { return value_.AsString(); }
    void SetAsString(const std::string& value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(value); }
    void SetAsDateTime(TDateTime value) { SetValue(Variant::FromDateTime(value)); }
    // Back to unbound: null, or the master's value.
    void Clear() {
        value_ = Variant();
        bound_ = false;
    }

private:
    std::string name_;
    Variant value_;
    bool bound_ = false;
};

class TADOIBQuery : public TClientDataSet {
public:
    explicit TADOIBQuery(TComponent* owner = nullptr, std::string name = {});
    ~TADOIBQuery() override;

    TSQLText SQL;        // default dialect (may use PARAM and NVLSTR)
    TSQLText SQL_ORACLE; // Oracle dialect: run when it has text
    TSQLText SQL_IB;     // second dialect: kept, not run

    // The text Open runs and whether it is the default dialect's.
    const TSQLText& ActiveText() const;

    // The parameter of that name (case-insensitive) in the text Open runs; raises
    // EDatabaseError when the text has no such parameter.
    TParam& ParamByName(const std::string& name);
    std::vector<std::string> ParamNames() const; // upper-case, in order of appearance

    // Master source: its current row feeds the unbound parameters at Open.
    TDataSource* DataSource() const { return master_; }
    void SetDataSource(TDataSource* source) { master_ = source; }

    // Where it runs; the host's (HostDatabase(): the application server) when none was given.
    void SetDatabase(std::shared_ptr<TQueryDatabase> database) { database_ = std::move(database); }
    std::shared_ptr<TQueryDatabase> Database() const;

    // Runs the text and loads its rows, first row current. Runs again when already open, so the
    // rows always follow the current parameters. Fields declared before the first Open are the
    // result's shape (each filled from the column of its name, converted to its kind; a missing
    // column raises); with none declared the result's columns become the fields. A database
    // error or a refusal of the server raises EDatabaseError naming the query, and the query
    // stays closed.
    void Open();
    void SetActive(bool active);

private:
    TParam& Param(const std::string& upperName);

    std::map<std::string, TParam> params_;
    TDataSource* master_ = nullptr;
    std::shared_ptr<TQueryDatabase> database_;
    bool fieldsFromResult_ = false;
};
